/*
 * Runs a private MariaDB server for tests, with its data, socket and logs in one new directory
 * under /tmp. The constructor creates the database files, forks the server, waits until it answers
 * and then sets the root passwords. After that Exec() sends statements through the command-line
 * client over the socket. Stop() ends the server, and the destructor calls it before deleting the
 * directory.
 */
#include "support/mariadb_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testsupport {

MariaDbServer::MariaDbServer(unsigned port, std::string rootPassword, const std::vector<std::string>& extraArgs)
    : password_(std::move(rootPassword)), port_(port) {
    char pattern[] = "/tmp/patchdesk-mariadb-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // The path of a Unix socket is limited to about a hundred bytes, so the directory name has to
    // stay short.
    socket_ = dir_ + "/mysqld.sock";
    const std::string data = dir_ + "/data";
    // The server refuses to run as root unless the user is named explicitly.
    const std::string user = getuid() == 0 ? "root" : std::string(std::getenv("USER") ? std::getenv("USER") : "root");
    // The "normal" method gives root an empty password, which the readiness probe below relies on.
    // When this step throws, the destructor does not run, so the log named in the message is still
    // there.
    if (RunProgram({"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + data, "--user=" + user,
                    "--auth-root-authentication-method=normal", "--skip-test-db"},
                   dir_ + "/install.log") != 0)
        throw std::runtime_error("mariadb-install-db failed, see " + dir_ + "/install.log");

    pid_ = fork();
    if (pid_ == 0) {
        std::string out = dir_ + "/server.log";
        freopen(out.c_str(), "w", stdout);
        // Appends, because opening with "w" again would cut off what stdout has written to the
        // same file.
        freopen(out.c_str(), "a", stderr);
        std::vector<std::string> args = {"mariadbd", "--no-defaults", "--datadir=" + data,
                                         "--port=" + std::to_string(port_), "--bind-address=127.0.0.1",
                                         "--socket=" + socket_, "--pid-file=" + dir_ + "/mysqld.pid",
                                         "--user=" + user, "--skip-log-bin", "--innodb-buffer-pool-size=16M",
                                         "--character-set-server=utf8mb4"};
        // Added last, so an extra argument can override an option above: the later one wins.
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        // These pointers lead into args, which must not change before execv.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/usr/sbin/mariadbd", argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output that the
        // child copied from the test program.
        _exit(127);
    }
    // The server is ready once root can run a statement over the socket.
    bool up = WaitUntil([&] {
        return RunProgram({"/usr/bin/mariadb", "--no-defaults", "-S", socket_, "-uroot", "-e", "SELECT 1"},
                          dir_ + "/probe.log") == 0;
    }, std::chrono::seconds(60));
    if (!up) throw std::runtime_error("mariadbd did not start, see " + dir_ + "/server.log");
    // Every root account gets the password, whichever host a connection matches.
    RunProgram({"/usr/bin/mariadb", "--no-defaults", "-S", socket_, "-uroot", "-e",
                "ALTER USER root@localhost IDENTIFIED BY '" + password_ + "';"
                "ALTER USER root@'127.0.0.1' IDENTIFIED BY '" + password_ + "';"
                "ALTER USER root@'::1' IDENTIFIED BY '" + password_ + "';"},
               dir_ + "/setup.log");
}

// Every call is a new client session: a USE or a session variable lasts only for the statements in
// the same sql text.
void MariaDbServer::Exec(const std::string& sql) const {
    if (RunProgram({"/usr/bin/mariadb", "--no-defaults", "-S", socket_, "-uroot", "-p" + password_,
                    "--default-character-set=utf8mb4", "-e", sql},
                   dir_ + "/exec.log") != 0)
        throw std::runtime_error("SQL failed: " + sql + "\n" + ReadFile(dir_ + "/exec.log"));
}

void MariaDbServer::Stop() {
    // Makes a second call harmless, and keeps kill from getting -1, which would signal every
    // process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the shutdown to finish and collects the child, so it does not remain as a zombie.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

MariaDbServer::~MariaDbServer() {
    Stop();
    std::error_code ec;
    // The form with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace testsupport
