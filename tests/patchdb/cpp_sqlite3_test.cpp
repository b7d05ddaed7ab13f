/*
 * Checks the SQLite wrapper against a real database file: reading rows, NULLs and wide text,
 * binding, errors raised as exceptions, and waiting for a lock. The fixture gives each TEST_F a
 * fresh folder and a table of two rows, and Raised turns an expected exception into a value whose
 * code and message can be compared. The texts are compared exactly where the wrapper writes them,
 * and by their start where SQLite's own wording may follow. A query stands on its first row as
 * soon as it is made, which the end-of-rows and step-failure tests build on.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "patchdb/cpp_sqlite3.h"
#include "support/temp_dir.h"

namespace {

// Row 1 is (7, 'seven', 'a') and row 2 is (NULL, NULL, 'b'). The tests count on both: 'a' is
// already taken in the UNIQUE column, and 'b' finds the row of NULLs.
class CppSQLite3Test : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Open(dir_ / "t.db");
        db_.ExecScript("CREATE TABLE t (id INTEGER PRIMARY KEY, n INT, s TEXT, u TEXT UNIQUE);"
                       "INSERT INTO t (n, s, u) VALUES (7, 'seven', 'a');"
                       "INSERT INTO t (n, s, u) VALUES (NULL, NULL, 'b');");
    }
    // Runs `fn`, which must raise, and returns the exception.
    template <typename Fn>
    static CppSQLite3Exception Raised(Fn fn) {
        // An exception of another type passes through and is reported by the test framework.
        try {
            fn();
        } catch (const CppSQLite3Exception& e) {
            return e;
        }
        // ADD_FAILURE is used because FAIL returns without a value, which this function cannot do.
        // The code -1 returned next lets the caller's own checks run on.
        ADD_FAILURE() << "no exception";
        return CppSQLite3Exception(-1, "none");
    }

    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder goes.
    testsupport::TempDir dir_;
    CppSQLite3DB db_;
};

TEST_F(CppSQLite3Test, QueryWalksRowsAndEndsAtOnceWhenNothingMatches) {
    CppSQLite3Query none = db_.Query("SELECT n FROM t WHERE n = 99");
    EXPECT_TRUE(none.AtEnd());

    CppSQLite3Query rows = db_.Query("SELECT n, s FROM t ORDER BY id");
    ASSERT_FALSE(rows.AtEnd());
    EXPECT_EQ(rows.IntColumn("n"), 7);
    EXPECT_EQ(rows.TextColumn("s"), "seven");
    // Two rows need two steps: the first lands on the row of NULLs, the second passes the last
    // row.
    rows.Next();
    ASSERT_FALSE(rows.AtEnd());
    rows.Next();
    EXPECT_TRUE(rows.AtEnd());
}

TEST_F(CppSQLite3Test, NullColumnsReadAsDefaults) {
    CppSQLite3Query q = db_.Query("SELECT n, s FROM t WHERE u = 'b'");
    ASSERT_FALSE(q.AtEnd());
    // A NULL reads as 0 or as empty text, just like a stored 0 or ''. ColumnType tells them apart,
    // and WideTextColumn lets the caller choose the default.
    EXPECT_EQ(q.IntColumn("n"), 0);
    EXPECT_EQ(q.TextColumn("s"), "");
    EXPECT_EQ(q.WideTextColumn(1, L"fallback"), L"fallback");
    EXPECT_EQ(q.ColumnType(0), SQLITE_NULL);
}

TEST_F(CppSQLite3Test, WideTextColumnReadsUtf16) {
    db_.ExecScript("INSERT INTO t (s, u) VALUES ('漏洞 KB1', 'c')");
    CppSQLite3Query q = db_.Query("SELECT s FROM t WHERE u = 'c'");
    EXPECT_EQ(q.WideTextColumn(0), L"漏洞 KB1");
}

TEST_F(CppSQLite3Test, ScalarAndTableExists) {
    EXPECT_EQ(db_.Scalar("SELECT count(*) FROM t"), 2);
    EXPECT_TRUE(db_.TableExists("t"));
    EXPECT_FALSE(db_.TableExists("missing"));
    EXPECT_FALSE(db_.TableExists("t' OR '1'='1"));  // a name is never SQL
    // WHERE 0 matches no row, so there is no value to return. 1000 is the wrapper's own code,
    // outside SQLite's result codes.
    auto e = Raised([&] { db_.Scalar("SELECT n FROM t WHERE 0"); });
    EXPECT_EQ(e.Code(), 1000);
    EXPECT_STREQ(e.Message(), "CPPSQLITE_ERROR[1000]: Invalid scalar query");
}

TEST_F(CppSQLite3Test, LayerErrorsCarryTheirMessages) {
    CppSQLite3Query q = db_.Query("SELECT n FROM t");
    // Names are matched by case: the column is "n", so "N" is unknown. The query has one column,
    // so index 1 is just past the end and -1 just before the start.
    EXPECT_STREQ(Raised([&] { q.IntColumn("N"); }).Message(), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    EXPECT_STREQ(Raised([&] { q.ColumnType(1); }).Message(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    EXPECT_STREQ(Raised([&] { q.IntColumn(-1); }).Message(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");

    CppSQLite3Query finalised;
    EXPECT_STREQ(Raised([&] { finalised.AtEnd(); }).Message(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

    CppSQLite3DB closed;
    EXPECT_STREQ(Raised([&] { closed.ExecScript("SELECT 1"); }).Message(), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_STREQ(Raised([&] { closed.Query("SELECT 1"); }).Message(), "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(CppSQLite3Test, BindingOutOfRangeRaisesSqliteRange) {
    // SQLite numbers parameters from 1. With a single "?", both 0 and 2 are out of range.
    CppSQLite3Statement s = db_.Prepare("INSERT INTO t (s) VALUES (?)");
    auto text = Raised([&] { s.BindText(0, "x"); });
    EXPECT_EQ(text.Code(), 25);
    EXPECT_STREQ(text.Message(), "SQLITE_RANGE[25]: Error binding string param");
    EXPECT_STREQ(Raised([&] { s.BindInt(2, 1); }).Message(), "SQLITE_RANGE[25]: Error binding int param");
}

TEST_F(CppSQLite3Test, FailedExecuteResetsSoTheStatementRunsAgain) {
    CppSQLite3Statement s = db_.Prepare("INSERT INTO t (u) VALUES (?)");
    s.BindText(1, "a");  // taken
    auto e = Raised([&] { s.Execute(); });
    EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(std::string(e.Message()).rfind("SQLITE_CONSTRAINT[19]: UNIQUE constraint failed", 0), 0u) << e.Message();
    // SQLite expects a reset between a step and the next bind, so this works because the failed
    // Execute has reset the statement. The refused row adds nothing: 2 rows from SetUp plus 'z'
    // and 'y' make 4.
    s.BindText(1, "z");
    EXPECT_EQ(s.Execute(), 1);
    s.BindText(1, "y");
    EXPECT_EQ(s.Execute(), 1);
    EXPECT_EQ(db_.Scalar("SELECT count(*) FROM t"), 4);
}

TEST_F(CppSQLite3Test, StepFailureInQueryRaisesAndLeavesNoStatement) {
    // abs() of the smallest integer overflows at run time, after a successful prepare.
    db_.ExecScript("INSERT INTO t (n, u) VALUES (-9223372036854775808, 'min')");
    // The failing row is the first one, so the error comes out of Query itself and no query object
    // is made.
    auto e = Raised([&] { db_.Query("SELECT abs(n) FROM t WHERE u = 'min'"); });
    EXPECT_EQ(e.Code(), SQLITE_ERROR);
    EXPECT_STREQ(e.Message(), "SQLITE_ERROR[1]: integer overflow");

    CppSQLite3Query q = db_.Query("SELECT abs(n) FROM t ORDER BY id");  // the first rows are fine
    ASSERT_FALSE(q.AtEnd());
    // By id the values are 7, NULL and the smallest integer. This step reaches the NULL, whose
    // abs() is NULL; the next one meets the overflow, and the query then holds no statement.
    q.Next();
    EXPECT_EQ(Raised([&] { q.Next(); }).Code(), SQLITE_ERROR);
    EXPECT_STREQ(Raised([&] { q.AtEnd(); }).Message(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(CppSQLite3Test, StatementQueryDoesNotTakeTheStatement) {
    CppSQLite3Statement s = db_.Prepare("SELECT s FROM t WHERE n = ?");
    for (int round = 0; round < 2; ++round) {
        s.BindInt(1, 7);
        {
            // The inner block destroys the query before the statement is used again. Had the query
            // finalized the statement, the second round could not bind.
            CppSQLite3Query q = s.ExecuteQuery();
            ASSERT_FALSE(q.AtEnd());
            EXPECT_EQ(q.TextColumn(0), "seven");
        }
        s.Reset();
    }
}

TEST_F(CppSQLite3Test, OpenFailureRaisesCantOpen) {
    CppSQLite3DB db;
    // SQLite creates a missing file but not missing folders.
    auto e = Raised([&] { db.Open(dir_ / "no/such/folder/x.db"); });
    EXPECT_EQ(e.Code(), SQLITE_CANTOPEN);
    EXPECT_EQ(std::string(e.Message()).rfind("SQLITE_CANTOPEN[14]: ", 0), 0u);
    EXPECT_FALSE(db.IsOpen());

    // A link planted in place of the database is not opened, so nothing lands in its target.
    testsupport::WriteFile(dir_ / "target", "not a database");
    ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "linked.db").c_str()), 0);
    EXPECT_EQ(Raised([&] { db.Open(dir_ / "linked.db"); }).Code(), SQLITE_CANTOPEN);
    EXPECT_EQ(testsupport::ReadFile(dir_ / "target"), "not a database");
}

TEST(CppSQLite3Exception, CodeNamesAndSqliteOwnedDetail) {
    // 26 is a genuine SQLite code without a name in the wrapper's table, so it gets the same name
    // as -1.
    const std::pair<int, const char*> cases[] = {{0, "SQLITE_OK"},     {5, "SQLITE_BUSY"},    {14, "SQLITE_CANTOPEN"},
                                                 {25, "SQLITE_RANGE"}, {100, "SQLITE_ROW"},   {101, "SQLITE_DONE"},
                                                 {1000, "CPPSQLITE_ERROR"}, {26, "UNKNOWN_ERROR"}, {-1, "UNKNOWN_ERROR"}};
    for (auto [code, name] : cases) EXPECT_STREQ(CppSQLite3Exception::CodeName(code), name) << code;

    // Text from sqlite3_mprintf has to be released with sqlite3_free, and the flag marks it as
    // such. A copy must still give the full message.
    CppSQLite3Exception owned(5, sqlite3_mprintf("locked %d", 3), true);
    CppSQLite3Exception copy = owned;
    EXPECT_STREQ(copy.Message(), "SQLITE_BUSY[5]: locked 3");
    EXPECT_STREQ(CppSQLite3Exception(1, "").Message(), "SQLITE_ERROR[1]: ");
}

TEST_F(CppSQLite3Test, BusyWriterWaitsForTheOtherConnection) {
    CppSQLite3DB other;
    other.Open(dir_ / "t.db");
    // The lock is taken before the thread starts, so the insert below is sure to meet it. The
    // insert then waits about 300 ms for the commit and reports its one row.
    other.ExecScript("begin exclusive transaction");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.ExecScript("commit transaction");
    });
    // Without the busy time-out this would fail at once with SQLITE_BUSY.
    EXPECT_EQ(db_.ExecScript("INSERT INTO t (u) VALUES ('w')"), 1);
    release.join();
}

}  // namespace
