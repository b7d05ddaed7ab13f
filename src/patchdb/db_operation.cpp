#include "patchdb/db_operation.h"

#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace patchdb::detail {

void LogDbFailure(const char* tag, int line, const char* message, const CppSQLite3Exception& error) {
    NUV_LOG(tag, line, "%s", message);
    NUV_LOG(tag, line, "%s", error.Message());
}

int RunOnDatabase(const OperationLog& log, const std::wstring& path,
                  const std::function<void(CppSQLite3DB& db, OperationState& state)>& work) {
    if (!platform::FileOpenable(path)) {
        NUV_LOG(log.tag, log.notFoundLine, "not found database!");
        return kResultFileNotFound;
    }
    OperationState state;
    try {
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(path));
        work(db, state);
        db.Close();
        return kResultOk;
    } catch (const CppSQLite3Exception& error) {
        if (state.looping && log.loopErrorLine)
            LogDbFailure(log.tag, log.loopErrorLine, "loop database error!", error);
        else
            LogDbFailure(log.tag, log.openErrorLine, "open database error!", error);
        return kResultDbError;
    }
}

BatchTransaction::BatchTransaction(CppSQLite3DB& db) : db_(db) {
    if (NuvGlobalConfig::Instance().GetUseTrans() != 0) {
        db_.ExecScript("begin transaction");
        begun_ = true;
    }
}

void BatchTransaction::Commit() {
    if (begun_) db_.ExecScript("commit transaction");
    begun_ = false;
}

std::string ToDbText(const std::wstring& text) { return platform::WideToAnsi(text); }
std::wstring FromDbText(std::string_view bytes) { return platform::AnsiToWide(bytes); }

void AssignFromDbText(std::wstring& out, std::string_view bytes) {
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            out = platform::AnsiToWide(bytes);
            return;
        }
    }
    out.assign(bytes.begin(), bytes.end());  // ASCII reads the same in every encoding
}

}  // namespace patchdb::detail
