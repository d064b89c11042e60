#include "programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ProgramFolder::Location;
using ProgramFolder::Mode;

Q_DECLARE_METATYPE(ProgramFolder::Mode)

namespace
{

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under folder, relative, sorted.
QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A seed as the package installs it: read-only for its user, like root's files are for others.
struct Seed {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("share/kqnotebook")); }
    Seed()
    {
        writeFile(path() + "/Data/UserData.db", "SQLite format 3\0 empty");
        writeFile(path() + "/source/DeskTopBG/A1.bmp", "BM picture");
        writeFile(path() + "/source/Navigate/default.htm", "<html>本地</html>");
        writeFile(path() + "/source/help/help.htm", "<html>帮助</html>");
        for (const QString &f : tree(path())) {
            if (QFileInfo(path() + u'/' + f).isFile())
                QFile::setPermissions(path() + u'/' + f, QFile::ReadOwner | QFile::ReadUser |
                                                             QFile::ReadGroup | QFile::ReadOther);
        }
    }
};

const QStringList kSeeded{"Data",
                          "Data/UserData.db",
                          "source",
                          "source/DeskTopBG",
                          "source/DeskTopBG/A1.bmp",
                          "source/Navigate",
                          "source/Navigate/default.htm",
                          "source/help",
                          "source/help/help.htm"};

} // namespace

class TstProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ProgramFolder::setRoot({}); }

    void modeDecision_data()
    {
        QTest::addColumn<QStringList>("made"); // under the executable's folder; "x/" a folder
        QTest::addColumn<QStringList>("env");  // NAME=value
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("root"); // %E the executable's folder, %H the home
        const QStringList home{"HOME=%H"};
        QTest::newRow("Data beside the program")
            << QStringList{"Data/"} << home << Mode::Portable << "%E/";
        QTest::newRow("data in lower case")
            << QStringList{"data/"} << home << Mode::Portable << "%E/";
        QTest::newRow("no data folder, XDG_DATA_HOME unset")
            << QStringList{} << home << Mode::Installed << "%H/.local/share/kqnotebook/";
        QTest::newRow("no data folder, XDG_DATA_HOME set")
            << QStringList{} << QStringList{"HOME=%H", "XDG_DATA_HOME=%H/xdg"} << Mode::Installed
            << "%H/xdg/kqnotebook/";
        QTest::newRow("XDG_DATA_HOME empty")
            << QStringList{} << QStringList{"HOME=%H", "XDG_DATA_HOME="} << Mode::Installed
            << "%H/.local/share/kqnotebook/";
        QTest::newRow("XDG_DATA_HOME relative is ignored")
            << QStringList{} << QStringList{"HOME=%H", "XDG_DATA_HOME=rel/share"} << Mode::Installed
            << "%H/.local/share/kqnotebook/";
        QTest::newRow("a file named Data is no folder")
            << QStringList{"Data"} << home << Mode::Installed << "%H/.local/share/kqnotebook/";
        QTest::newRow("only source/ beside the program")
            << QStringList{"source/"} << home << Mode::Installed << "%H/.local/share/kqnotebook/";
    }
    void modeDecision()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, env);
        QFETCH(Mode, mode);
        QFETCH(QString, root);
        QTemporaryDir exe, home;
        for (const QString &m : made) {
            if (m.endsWith(u'/'))
                QVERIFY(QDir(exe.path()).mkpath(m));
            else
                QVERIFY(writeFile(exe.filePath(m), "x"));
        }
        QProcessEnvironment e;
        for (QString kv : env) {
            kv.replace(QStringLiteral("%H"), home.path());
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        }
        const Location loc = ProgramFolder::locateDataFolder(exe.path(), e);
        QCOMPARE(loc.mode, mode);
        root.replace(QStringLiteral("%E"), exe.path()).replace(QStringLiteral("%H"), home.path());
        QCOMPARE(loc.root, root);
        if (mode == Mode::Installed)
            QCOMPARE(loc.seed,
                     QDir::cleanPath(exe.path() + QStringLiteral("/../share/kqnotebook/seed")));
    }

    // A data folder the user cannot write (an old install under /opt, owned by root) would lose
    // every note typed; the user gets a folder of their own instead.
    void unwritableDataFolderMeansInstalled()
    {
        QTemporaryDir exe, home;
        QVERIFY(QDir(exe.path()).mkpath(QStringLiteral("Data")));
        QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(exe.filePath("Data"), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        if (geteuid() != 0) {
            QCOMPARE(ProgramFolder::locateDataFolder(exe.path(), env).mode, Mode::Installed);
            return;
        }
        // root writes everywhere: decide as an ordinary user, in a child process.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const Location loc = ProgramFolder::locateDataFolder(exe.path(), env);
            _exit(loc.mode == Mode::Installed &&
                          loc.root == home.path() + QStringLiteral("/.local/share/kqnotebook/")
                      ? 0
                      : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void dataFolderInLowerCaseIsUsed()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
        ProgramFolder::setRoot(dir.path());
        QCOMPARE(ProgramFolder::path(QStringLiteral("Data\\UserData.db")),
                 dir.path() + QStringLiteral("/data/UserData.db"));
        QCOMPARE(ProgramFolder::path(QStringLiteral("data\\FormSize.ini")),
                 dir.path() + QStringLiteral("/data/FormSize.ini"));
    }

    void firstStartSeedsSecondStartKeeps()
    {
        Seed seed;
        QTemporaryDir home;
        const Location loc{Mode::Installed, home.filePath("share/kqnotebook/"), seed.path()};
        QString error;
        QVERIFY2(ProgramFolder::ensureDataFolder(loc, &error), qPrintable(error));
        QCOMPARE(tree(loc.root), kSeeded);
        QCOMPARE(readFile(loc.root + "source/Navigate/default.htm"),
                 QByteArray("<html>本地</html>"));
        // Nothing else may read the notes; the notes and settings must be writable.
        QCOMPARE(QFile::permissions(loc.root + "Data"), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadUser |
                                                            QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(QFile::permissions(loc.root + "Data/UserData.db"),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QVERIFY(QFile::permissions(loc.root + "source/DeskTopBG/A1.bmp") & QFile::WriteOwner);
        QCOMPARE(QFile::permissions(loc.root), QFile::permissions(loc.root + "Data"));
        // No temporary folder is left beside it.
        QCOMPARE(QDir(home.filePath("share"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"kqnotebook"});

        // The second start finds the user's notes and copies nothing over them, even if the
        // seed is gone.
        QVERIFY(writeFile(loc.root + "Data/UserData.db", "notes"));
        QVERIFY(QFile::remove(loc.root + "source/help/help.htm"));
        QVERIFY(QDir(seed.path()).removeRecursively());
        QVERIFY2(ProgramFolder::ensureDataFolder(loc, &error), qPrintable(error));
        QCOMPARE(readFile(loc.root + "Data/UserData.db"), QByteArray("notes"));
        QVERIFY(!QFile::exists(loc.root + "source/help/help.htm"));
    }

    void badSeedLeavesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no seed at all") << "remove all";
        QTest::newRow("seed without database") << "remove Data/UserData.db";
        // Fails in the middle of the copy: the database and some pictures are copied by then.
        QTest::newRow("dangling link half-way") << "link source/Navigate/zz.htm";
    }
    void badSeedLeavesNothing()
    {
        QFETCH(QString, damage);
        Seed seed;
        const QString what = damage.section(u' ', 1);
        if (damage.startsWith(QStringLiteral("remove all"))) {
            QVERIFY(QDir(seed.path()).removeRecursively());
        } else if (damage.startsWith(QStringLiteral("remove"))) {
            QFile::setPermissions(seed.path() + u'/' + what, QFile::WriteOwner | QFile::ReadOwner);
            QVERIFY(QFile::remove(seed.path() + u'/' + what));
        } else {
            QVERIFY(QFile::link(seed.path() + QStringLiteral("/no/such/file"),
                                seed.path() + u'/' + what));
        }
        QTemporaryDir home;
        const Location loc{Mode::Installed, home.filePath("share/kqnotebook/"), seed.path()};
        QString error;
        QVERIFY(!ProgramFolder::ensureDataFolder(loc, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(loc.root));
        QCOMPARE(tree(home.path()).filter(QStringLiteral("kqnotebook")), QStringList{});
    }

    // A folder the user made before (a picture put there by hand) is completed, not replaced.
    void existingFolderWithoutDataIsCompleted()
    {
        Seed seed;
        QTemporaryDir home;
        const Location loc{Mode::Installed, home.filePath("kqnotebook/"), seed.path()};
        QVERIFY(writeFile(loc.root + "source/DeskTopBG/A1.bmp", "the user's own"));
        QVERIFY(writeFile(loc.root + "source/DeskTopBG/mine.jpg", "mine"));
        QString error;
        QVERIFY2(ProgramFolder::ensureDataFolder(loc, &error), qPrintable(error));
        QStringList expected = kSeeded + QStringList{"source/DeskTopBG/mine.jpg"};
        expected.sort();
        QCOMPARE(tree(loc.root), expected);
        QCOMPARE(readFile(loc.root + "source/DeskTopBG/A1.bmp"), QByteArray("the user's own"));
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"kqnotebook"});
    }

    // Installed with the prefix ~/.local, the seed is inside the user's folder; installing again
    // renews the seed and must leave the notes alone.
    void seedInsideTheFolderItSeeds()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(".local/share/kqnotebook");
        const QString seed = folder + "/seed";
        QVERIFY(writeFile(seed + "/Data/UserData.db", "empty"));
        QVERIFY(writeFile(seed + "/source/Navigate/default.htm", "page"));
        const Location loc{Mode::Installed, folder + u'/', seed};
        QString error;
        QVERIFY2(ProgramFolder::ensureDataFolder(loc, &error), qPrintable(error));
        QCOMPARE(readFile(folder + "/Data/UserData.db"), QByteArray("empty"));
        QVERIFY(writeFile(folder + "/Data/UserData.db", "notes"));
        QVERIFY(writeFile(seed + "/Data/UserData.db", "empty, newer"));
        QVERIFY2(ProgramFolder::ensureDataFolder(loc, &error), qPrintable(error));
        QCOMPARE(readFile(folder + "/Data/UserData.db"), QByteArray("notes"));
    }

    // A notebook copied over from a Windows machine spells its folder "data".
    void lowerCaseDataFolderCountsAsMade()
    {
        Seed seed;
        QTemporaryDir home;
        const Location loc{Mode::Installed, home.filePath("kqnotebook/"), seed.path()};
        QVERIFY(writeFile(loc.root + "data/UserData.db", "notes"));
        QVERIFY(ProgramFolder::ensureDataFolder(loc));
        QCOMPARE(tree(loc.root), (QStringList{"data", "data/UserData.db"}));
    }

    // A data folder with notes that cannot be written. The user's own stays their portable
    // notebook, read-only; another user's beside an install's seed is a shared old install;
    // without a seed, reading is all there is.
    void unwritableDataFolderWithNotes_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("withSeed");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("own, beside a seed") << true << true << Mode::Portable << true;
        QTest::newRow("own, no seed") << true << false << Mode::Portable << true;
        QTest::newRow("another user's, beside a seed") << false << true << Mode::Installed << false;
        QTest::newRow("another user's, no seed") << false << false << Mode::Portable << true;
    }
    void unwritableDataFolderWithNotes()
    {
        QFETCH(bool, own);
        QFETCH(bool, withSeed);
        QFETCH(Mode, mode);
        QFETCH(bool, readOnly);
        if (geteuid() != 0 && !own) QSKIP("needs root to make a folder of another user");
        QTemporaryDir prefix, home;
        const QString exe = prefix.filePath(QStringLiteral("bin"));
        QVERIFY(writeFile(exe + QStringLiteral("/Data/UserData.db"), "SQLite format 3"));
        if (withSeed)
            QVERIFY(
                writeFile(prefix.filePath(QStringLiteral("share/kqnotebook/seed/Data/UserData.db")),
                          "SQLite format 3"));
        const uid_t user = geteuid() == 0 ? 65534 : geteuid();
        // The ordinary user must see into the temporary folder.
        QVERIFY(QFile::setPermissions(prefix.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther));
        if (own) QCOMPARE(::chown(QFile::encodeName(exe + "/Data").constData(), user, user), 0);
        QFile::setPermissions(exe + "/Data", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        // root writes everywhere: decide as the ordinary user, in a child process.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(9);
            const Location loc = ProgramFolder::locateDataFolder(exe, env);
            _exit((loc.mode == Mode::Portable ? 2 : 0) + (loc.readOnly ? 1 : 0));
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), (mode == Mode::Portable ? 2 : 0) + (readOnly ? 1 : 0));
        QFile::setPermissions(exe + "/Data",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Installed mode: a folder made by an older version (others could read it) is closed at
    // start, with every file that holds notes; what the program makes afterwards is closed too.
    void installedFolderIsTheOwnersAlone()
    {
        QTemporaryDir home;
        const QString root = home.filePath(QStringLiteral("kqnotebook"));
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions openDir =
            open | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
        const QStringList notes{"Data/UserData.db",
                                "Data/UserData.db-wal",
                                "Data/backup/UserData-20261209-100000.db",
                                "source/DeskTopBG/Content.bmp",
                                "source/DeskTopBG/Mix.bmp",
                                "source/DeskTopBG/Mix.Jpg"};
        for (const QString &f : notes + QStringList{"source/DeskTopBG/A1.bmp"}) {
            QVERIFY(writeFile(root + u'/' + f, "x"));
            QVERIFY(QFile::setPermissions(root + u'/' + f, open));
        }
        for (const QString &d : {"", "/Data", "/Data/backup", "/source"})
            QVERIFY(QFile::setPermissions(root + d, openDir));
        // A link in the data folder: what it points to is not the notebook's.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("shared.txt"));
        QVERIFY(writeFile(outside, "x"));
        QVERIFY(QFile::setPermissions(outside, open));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/Data/link.txt")));

        const mode_t before = ::umask(022);
        QString error;
        QVERIFY2(ProgramFolder::protectNotes({Mode::Installed, root + u'/', QString()}, &error),
                 qPrintable(error));
        const mode_t after = ::umask(before);

        const QFile::Permissions ownerDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        const QFile::Permissions ownerFile =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        for (const QString &d : {"", "/Data", "/Data/backup"})
            QCOMPARE(QFile::permissions(root + d), ownerDir);
        for (const QString &f : notes)
            QVERIFY2(QFile::permissions(root + u'/' + f) == ownerFile, qPrintable(f));
        QCOMPARE(QFile::permissions(root + "/source/DeskTopBG/A1.bmp"), open);
        QCOMPARE(QFile::permissions(outside), open);
        QCOMPARE(after, mode_t(077));

        // Portable: the owner's choice stands.
        QVERIFY(QFile::setPermissions(root + "/Data/UserData.db", open));
        QVERIFY(ProgramFolder::protectNotes({Mode::Portable, root + u'/', QString()}));
        QCOMPARE(QFile::permissions(root + "/Data/UserData.db"), open);
    }

    void portableNeedsNoSeed()
    {
        QTemporaryDir exe;
        const Location loc{Mode::Portable, exe.path() + u'/', QString()};
        QVERIFY(ProgramFolder::ensureDataFolder(loc));
        QCOMPARE(tree(exe.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TstProgramFolder)
#include "tst_programfolder.moc"
