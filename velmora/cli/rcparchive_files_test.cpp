// rcparchive and the files it is given that are not what they seem: a FIFO or a device where an
// archive or a configuration is read, a configuration others may change, a name SQLite would read
// as a URI, another program's database with a journal or WAL beside it.
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "support/finished_program.h"
#include "support/scratch_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::Finished;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> folderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = bytesOf(entry.path());
        }
    }
    return files;
}

void runSql(const QString& connection, const QStringList& statements) {
    QSqlDatabase db = QSqlDatabase::database(connection);
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
}

class RcparchiveFiles : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(config().parent_path()); }

    fs::path at(const std::string& name) const { return scratch_.path() / name; }
    QString q(const fs::path& path) const { return QString::fromStdString(path.string()); }
    fs::path config() const { return at("config") / "velmora" / "velmora.conf"; }
    QString archive() const { return q(at("a.sqlite")); }

    // rcparchive in the scratch folder, with a configuration and data folder of its own; a run
    // that does not end in time is killed and told.
    Finished rcparchive(const QStringList& args) const {
        QProcess process;
        process.setWorkingDirectory(q(scratch_.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", q(at("config")));
        environment.insert("XDG_DATA_HOME", q(at("data")));
        process.setProcessEnvironment(environment);
        process.start(RCPARCHIVE, args);
        return testing::finish(process, 20000, QStringLiteral("rcparchive"));
    }

    void addSample(const QString& archive) const {
        const Finished added = rcparchive({"--archive", archive, "add", SAMPLE_BACKUP});
        ASSERT_EQ(added.status, 0) << added.err;
    }

    testing::ScratchFolder scratch_;
};

// Opening a FIFO waits for a writer, and a device is read without end or taken for an empty
// file: an archive or configuration that is not a regular file is refused at once, in add's words.
TEST_F(RcparchiveFiles, NonRegularFilesAreRefusedAtOnce) {
    addSample(archive());
    const fs::path fifo = at("pipe.sqlite");
    const fs::path fifoConf = at("pipe.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifoConf.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        QStringList args;
        std::string refused;
    };
    const std::string conf = config().string();
    const Case cases[] = {
        {"merge of a FIFO", [] {}, {"--archive", archive(), "merge", q(fifo)}, fifo.string()},
        {"merge of /dev/zero", [] {}, {"--archive", archive(), "merge", "/dev/zero"}, "/dev/zero"},
        {"merge of a .conf that is a FIFO",
         [] {},
         {"--archive", archive(), "merge", q(fifoConf)},
         fifoConf.string()},
        {"an archive that is a FIFO", [] {}, {"--archive", q(fifo), "list"}, fifo.string()},
        {"velmora.conf a FIFO", [&] { ASSERT_EQ(mkfifo(conf.c_str(), 0600), 0); }, {"list"}, conf},
        {"velmora.conf a link to /dev/zero",
         [&] { fs::create_symlink("/dev/zero", config()); },
         {"list"},
         conf},
    };
    for (const Case& c : cases) {
        fs::remove(config());
        c.make();
        const Finished run = rcparchive(c.args);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("不是普通文件：" + c.refused + "\n"), std::string::npos)
            << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("是空的"), std::string::npos) << c.name << ": " << run.err;
    }

    // A configuration far larger than any is some other file, and is not read into memory.
    fs::remove(config());
    {
        std::ofstream big(config());
        for (int i = 0; i < 2000; ++i) {
            big << "# 这一行只是注释，让文件大于任何试验记录档案的配置文件\n";
        }
    }
    const Finished big = rcparchive({"list"});
    EXPECT_EQ(big.status, 2) << big.err;
    EXPECT_EQ(big.err, "rcparchive: " + conf + " 大于 64 KiB，不是试验记录档案的配置文件\n");
}

// As ssh refuses its own files: whoever may change the configuration chooses the server that gets
// the records, so one that another user owns or may write is not used.
TEST_F(RcparchiveFiles, ConfigurationOthersMayChangeIsRefusedByName) {
    struct Case {
        const char* name;
        fs::perms permissions;
        bool nobodys;
        std::string said;  // empty: read, and its mistake told
    };
    const std::string conf = config().string();
    const auto ownOnly = fs::perms::owner_read | fs::perms::owner_write;
    const auto readable = ownOnly | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        {"the user's own, read by others", readable, false, ""},
        {"the user's own, 0600", ownOnly, false, ""},
        {"writable by everyone",
         fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec,
         false, conf + " 可以被其他用户改写，不使用它：请执行 chmod go-w " + conf},
        {"writable by its group", readable | fs::perms::group_write, false,
         conf + " 可以被其他用户改写，不使用它：请执行 chmod go-w " + conf},
        {"another user's", readable, true,
         conf + " 属于另一个用户（uid " + std::to_string(getpwnam("nobody")->pw_uid) +
             "），不使用它：试验记录档案的配置文件必须属于本用户或 root"},
    };
    for (const Case& c : cases) {
        if (c.nobodys && geteuid() != 0) {
            // Giving a file away needs root.
            continue;
        }
        fs::remove(config());
        std::ofstream(config()) << "[archive]\nserver=db.example.org\n";
        fs::permissions(config(), c.permissions);
        if (c.nobodys) {
            ASSERT_EQ(chown(conf.c_str(), getpwnam("nobody")->pw_uid, 0), 0);
        }
        const Finished run = rcparchive({"list"});
        EXPECT_EQ(run.status, 2) << c.name;
        const std::string expected =
            c.said.empty() ? conf + " 第 2 行：[archive] 中没有“server”这一项" : c.said;
        EXPECT_NE(run.err.find("rcparchive: " + expected), std::string::npos)
            << c.name << ": " << run.err;
    }
}

// What a person types is a file name, never a URI SQLite would read: "file:…?mode=memory" is a
// file of that name, and a "file:" name is not the archive it would name as a URI.
TEST_F(RcparchiveFiles, ArchivesAreOpenedByTheirFileNameOnly) {
    const QString memory = "file:team.sqlite?mode=memory";
    const Finished added = rcparchive({"--archive", memory, "add", SAMPLE_BACKUP});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(fs::is_regular_file(at(memory.toStdString())));
    EXPECT_FALSE(fs::exists(at("team.sqlite")));
    const Finished listed = rcparchive({"--archive", memory, "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 36);

    // A decoy whose name, read as a URI, is the archive itself: the decoy is what is merged.
    // The archive holds three of the sample's records, the decoy (a copy of another archive)
    // the whole sample.
    fs::create_directories(at("other"));
    std::ofstream(at("other") / "field.rcp", std::ios::binary)
        << bytesOf(SAMPLE_BACKUP).substr(0, 120);
    const Finished field =
        rcparchive({"--archive", archive(), "add", q(at("other") / "field.rcp")});
    ASSERT_NE(field.out.find("field.rcp：新记录 3 条"), std::string::npos)
        << field.out << field.err;
    addSample(q(at("b.sqlite")));
    const QString decoy = "file:a.sqlite?mode=ro";
    fs::copy_file(at("b.sqlite"), at(decoy.toStdString()));
    const Finished merged = rcparchive({"--archive", archive(), "merge", decoy});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("demo.rcp：新记录 33 条，已知记录 3 条"), std::string::npos)
        << merged.out;
    EXPECT_NE(merged.err.find("合并来源：" + decoy.toStdString()), std::string::npos) << merged.err;
    // And the archive under a "file:" name of its own is still itself.
    fs::create_hard_link(at("a.sqlite"), at("file:a.sqlite"));
    const Finished itself = rcparchive({"--archive", archive(), "merge", "file:a.sqlite"});
    EXPECT_EQ(itself.status, 2);
    EXPECT_NE(itself.err.find("合并到它自己"), std::string::npos) << itself.err;
}

// Another program's database with a journal or WAL beside it: SQLite's first read would roll the
// journal back into it, and its last connection would copy the WAL in. Refused untouched, its
// journal and WAL as they were and nothing new beside it, by every way in.
TEST_F(RcparchiveFiles, ForeignDatabaseWithAJournalOrWalIsRefusedUntouched) {
    addSample(archive());
    struct Kind {
        const char* name;
        QStringList mode;
        QStringList change;
        const char* beside;
    };
    const Kind kinds[] = {
        {"a hot journal",
         {"PRAGMA journal_mode = DELETE", "PRAGMA cache_size = 2"},
         {"BEGIN", "UPDATE customers SET name = upper(name)"},
         "-journal"},
        {"an unflushed WAL",
         {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0"},
         {"UPDATE customers SET name = upper(name)"},
         "-wal"},
    };
    const char* const ways[] = {"add", "list", "check", "merge"};
    int made = 0;
    for (const Kind& kind : kinds) {
        for (const char* way : ways) {
            const std::string label = std::string(kind.name) + " × " + way;
            const fs::path folder = at("foreign-" + std::to_string(++made));
            fs::create_directories(folder);
            const fs::path maker = at("maker-" + std::to_string(made) + ".sqlite");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
                db.setDatabaseName(q(maker));
                ASSERT_TRUE(db.open());
                runSql("maker", kind.mode);
                runSql("maker", {"CREATE TABLE customers (name TEXT)",
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                                 " WHERE i < 3000) INSERT INTO customers SELECT"
                                 " 'customer ' || i || printf('%.100c', 'x') FROM n"});
                runSql("maker", kind.change);
                // The files as a program killed now leaves them.
                fs::copy_file(maker, folder / "foreign.sqlite");
                fs::copy_file(maker.string() + kind.beside,
                              folder / (std::string("foreign.sqlite") + kind.beside));
                db.close();
            }
            QSqlDatabase::removeDatabase("maker");
            const fs::path foreign = folder / "foreign.sqlite";
            ASSERT_GT(fs::file_size(foreign.string() + kind.beside), 0U) << label;
            const auto before = folderBytes(folder);

            QStringList args = {"--archive", q(foreign), way};
            if (std::string(way) == "add") {
                args << SAMPLE_BACKUP;
            } else if (std::string(way) == "merge") {
                args = QStringList{"--archive", archive(), "merge", q(foreign)};
            }
            const Finished run = rcparchive(args);
            EXPECT_EQ(run.status, 2) << label;
            EXPECT_NE(run.err.find(foreign.string() + " 不是试验记录档案，不会改动它"),
                      std::string::npos)
                << label << ": " << run.err;
            EXPECT_EQ(folderBytes(folder), before) << label;
        }
    }
}

// Another archive is only read: its WAL mode leaves no -wal or -shm beside it after a merge.
TEST_F(RcparchiveFiles, MergeLeavesNothingBesideTheOtherArchive) {
    fs::create_directories(at("field"));
    const fs::path other = at("field") / "laptop.sqlite";
    addSample(q(other));
    const auto before = folderBytes(at("field"));
    ASSERT_EQ(before.size(), 1U);
    const Finished merged = rcparchive({"--archive", archive(), "merge", q(other)});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("新记录 36 条"), std::string::npos) << merged.out;
    EXPECT_EQ(folderBytes(at("field")), before);
    EXPECT_FALSE(fs::exists(other.string() + "-wal"));
    EXPECT_FALSE(fs::exists(other.string() + "-shm"));
}

}  // namespace
}  // namespace velmora
