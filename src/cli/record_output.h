#pragma once
// Patch records printed for people (a table fitted to the terminal) or for programs
// (tab-separated values, JSON).
#include <cstdio>
#include <string>

#include "patchdb/patch_record.h"

enum class RecordFormat { Table, Tsv, Json };

// Prints records as they come: a listing of a whole catalogue need not hold it.
class RecordPrinter {
public:
    RecordPrinter(std::FILE* out, RecordFormat format, int width);
    void Add(const PatchFileRecord& record);
    void Finish();

private:
    void TableRow(const std::wstring& kb, const std::wstring& date, const std::wstring& size, const std::wstring& req,
                  const std::wstring& os, const std::wstring& name);

    std::FILE* out_;
    RecordFormat format_;
    size_t titleWidth_ = 10;
    size_t count_ = 0;
    std::string json_;
};

void PrintRecords(std::FILE* out, const PatchFileRefs& records, RecordFormat format, int width);

