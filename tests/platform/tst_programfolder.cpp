#include "programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
