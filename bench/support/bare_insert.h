#pragma once
// The floor the catalogue inserts are measured against: the same rows, their text already
// in the database's encoding, through one prepared INSERT in one transaction straight on
// the SQLite C API.
#include <string>
#include <vector>

#include "patchdb/patch_record.h"

class BareInsert {
public:
    // Converts the records' text; not part of the measured work.
    explicit BareInsert(const PatchFileList& records);
    // Inserts every row into the database file at `path` (UTF-8), which holds the schema.
    void Run(const std::string& path) const;

private:
    struct Row {
        std::string url, kbid, name, date, os, office;
        int ossp, severity, category, state;
        long long size;
    };
    std::vector<Row> rows_;
};
