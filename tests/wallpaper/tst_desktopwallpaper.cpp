#include "commandrunner.h"
#include "desktopwallpaper.h"
#include "privatesessionbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using DesktopWallpaper::Desktop;

namespace
{

// Every stand-in appends its name and arguments, one per line in brackets, then "---".
constexpr auto kLogPrelude = R"(#!/bin/sh
{ basename "$0"; for a in "$@"; do printf '[%s]\n' "$a"; done; echo ---; } >> "$KQ_LOG"
)";

const char *const kStandIns[][2] = {
    {"gsettings", R"(case "$1" in
list-keys) case "$2" in
    org.cinnamon.desktop.background) printf 'picture-uri\npicture-options\n' ;;
    org.mate.background) printf 'picture-filename\npicture-options\n' ;;
    *) echo "No such schema “$2”" >&2; exit 1 ;;
    esac ;;
set) printf '%s' "$4" > "$KQ_STATE/$2.$3" ;;
get) cat "$KQ_STATE/$2.$3"; echo ;;
esac
)"},
    {"xfconf-query", R"(prop=""; val=""; set=0; list=0
while [ $# -gt 0 ]; do
    case "$1" in
    -c|-t) shift ;;
    -p) shift; prop="$1" ;;
    -s) shift; val="$1"; set=1 ;;
    -l) list=1 ;;
    esac
    shift
done
if [ $list = 1 ]; then
    printf '/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n'
    printf '/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n'
    printf '/backdrop/screen0/monitoreDP-1/workspace0/last-image\n'
    exit 0
fi
key=$(echo "$prop" | tr / _)
if [ $set = 1 ]; then printf '%s' "$val" > "$KQ_STATE/$key"; exit 0; fi
cat "$KQ_STATE/$key" && echo
)"},
    {"pcmanfm-qt", R"(for a in "$@"; do
    case "$a" in --set-wallpaper=*) file="${a#--set-wallpaper=}" ;; esac
done
mkdir -p "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt"
printf '[Desktop]\nWallpaper=%s\nWallpaperMode=stretch\n' "$file" > "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf"
)"},
    {"swaymsg", R"(echo '[ { "success": true } ]'
)"},
    {"feh", R"(q=$(printf '%s' "$2" | sed "s/'/'\\\\''/g")
printf "#!/bin/sh\nfeh --no-fehbg --bg-scale '%s'\n" "$q" > "$HOME/.fehbg"
)"},
    {"slowtool", R"(sleep 5
)"},
};

QList<QStringList> invocations(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> calls;
    QStringList current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line == u"---") {
            calls << current;
            current.clear();
        } else if (current.isEmpty()) {
            current << line;
        } else if (line.startsWith(u'[')) {
            current << line.mid(1, line.size() - 2);
        } else if (!current.isEmpty() && !line.isEmpty()) {
            current.last() += u'\n' + line; // an argument with a line break
        }
    }
    return calls;
}

} // namespace

class TstDesktopWallpaper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;
    QByteArray m_path;

    QString log() const { return m_dir.filePath(QStringLiteral("log")); }
    void useStandIns()
    {
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + m_path);
    }
    // The compiled sway stand-in first on PATH; returns the file it records paths in.
    QString useSwayStandIn()
    {
        qputenv("PATH",
                QFile::encodeName(m_dir.filePath(QStringLiteral("swaybin"))) + ':' + m_path);
        const QString swayLog = m_dir.filePath(QStringLiteral("sway.log"));
        QFile::remove(swayLog);
        qputenv("KQ_SWAY_LOG", QFile::encodeName(swayLog));
        return swayLog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        for (const auto &standIn : kStandIns) {
            QFile file(bin + u'/' + QString::fromLatin1(standIn[0]));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(kLogPrelude) + standIn[1]);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("swaybin"))));
        QVERIFY(
            QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_swaymsg"),
                        m_dir.filePath(QStringLiteral("swaybin/swaymsg"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("周 记 本"))));
        m_picture = m_dir.filePath(QStringLiteral("周 记 本/Mix.bmp"));
        QFile picture(m_picture);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("BM");
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("state"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config"))));
        m_path = qgetenv("PATH");
        qputenv("KQ_LOG", log().toLocal8Bit());
        qputenv("KQ_STATE", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("HOME", m_dir.path().toLocal8Bit());
    }
    void init()
    {
        QFile::remove(log());
        qputenv("PATH", m_path);
    }
    void detect_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("GNOME") << QStringList{"XDG_CURRENT_DESKTOP=GNOME"} << Desktop::Gnome;
        QTest::newRow("Ubuntu") << QStringList{"XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
                                << Desktop::Gnome;
        QTest::newRow("Budgie") << QStringList{"XDG_CURRENT_DESKTOP=Budgie:GNOME"}
                                << Desktop::Gnome;
        QTest::newRow("Unity") << QStringList{"XDG_CURRENT_DESKTOP=Unity"} << Desktop::Gnome;
        QTest::newRow("Pantheon") << QStringList{"XDG_CURRENT_DESKTOP=Pantheon"} << Desktop::Gnome;
        QTest::newRow("Cinnamon") << QStringList{"XDG_CURRENT_DESKTOP=X-Cinnamon"}
                                  << Desktop::Cinnamon;
        QTest::newRow("MATE") << QStringList{"XDG_CURRENT_DESKTOP=MATE"} << Desktop::Mate;
        QTest::newRow("KDE") << QStringList{"XDG_CURRENT_DESKTOP=KDE"} << Desktop::Plasma;
        QTest::newRow("KDE_FULL_SESSION")
            << QStringList{"KDE_FULL_SESSION=true", "DISPLAY=:0"} << Desktop::Plasma;
        QTest::newRow("XFCE") << QStringList{"XDG_CURRENT_DESKTOP=XFCE"} << Desktop::Xfce;
        QTest::newRow("LXQt") << QStringList{"XDG_CURRENT_DESKTOP=LXQt"} << Desktop::Lxqt;
        QTest::newRow("SWAYSOCK") << QStringList{"SWAYSOCK=/run/sway.sock",
                                                 "WAYLAND_DISPLAY=wayland-1"}
                                  << Desktop::Sway;
        QTest::newRow("DESKTOP_SESSION")
            << QStringList{"DESKTOP_SESSION=plasma"} << Desktop::Plasma;
        QTest::newRow("unknown name, X11")
            << QStringList{"XDG_CURRENT_DESKTOP=i3", "DISPLAY=:0"} << Desktop::OtherX11;
        QTest::newRow("unknown Wayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << Desktop::Unsupported;
    }
    void detect()
    {
        QFETCH(QStringList, environment);
        QFETCH(Desktop, desktop);
        QProcessEnvironment env;
        for (const QString &kv : environment)
            env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        QCOMPARE(DesktopWallpaper::detect(env), desktop);
    }

    void gnomeThroughRealGsettings()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            QSKIP("gsettings not installed");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, Desktop::Gnome);
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString uri = QUrl::fromLocalFile(m_picture).toString(QUrl::FullyEncoded);
        QVERIFY(uri.contains(QStringLiteral("%E5%91%A8%20%E8%AE%B0%20%E6%9C%AC")));
        const auto get = [](const char *key) {
            QProcess p;
            p.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                     QString::fromLatin1(key)});
            p.waitForFinished();
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(get("picture-uri"), u'\'' + uri + u'\'');
        QCOMPARE(get("picture-uri-dark"), u'\'' + uri + u'\'');
        QCOMPARE(get("picture-options"), QStringLiteral("'stretched'"));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("config/glib-2.0/settings/keyfile"))));
        qunsetenv("GSETTINGS_BACKEND");
    }

    void gsettingsThatKeepsNothingIsAFailure()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            QSKIP("gsettings not installed");
        qputenv("GSETTINGS_BACKEND", "memory"); // exits 0, saves nothing
        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, Desktop::Gnome);
        qunsetenv("GSETTINGS_BACKEND");
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    // The read-back must not depend on the locale: gsettings prints '?' for every non-ASCII
    // character when the session's locale is not installed.
    void mateReadBackWhateverTheLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("UTF-8 locale not installed") << QByteArray("zz_ZZ.UTF-8");
        QTest::newRow("C locale") << QByteArray("C");
    }
    void mateReadBackWhateverTheLocale()
    {
        QFETCH(QByteArray, locale);
        const QString compiler =
            QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ||
            compiler.isEmpty())
            QSKIP("gsettings or glib-compile-schemas not installed");
        QTemporaryDir schemas;
        QFile xml(schemas.filePath(QStringLiteral("org.mate.background.gschema.xml")));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(R"(<schemalist>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="s"><default>''</default></key>
    <key name="picture-options" type="s"><default>'zoom'</default></key>
  </schema>
</schemalist>
)");
        xml.close();
        QCOMPARE(QProcess::execute(compiler, {schemas.path()}), 0);
        const QByteArray oldLocale = qgetenv("LC_ALL");
        qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas.path()));
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("LC_ALL", locale);
        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, Desktop::Mate);
        qputenv("LC_ALL", oldLocale);
        qunsetenv("GSETTINGS_BACKEND");
        qunsetenv("GSETTINGS_SCHEMA_DIR");
        QVERIFY(m_picture.contains(QStringLiteral("周 记 本")));
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void commandLines_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QList<QStringList>>("calls"); // "@" stands for the picture, "@uri" its URI
        const QString cin = QStringLiteral("org.cinnamon.desktop.background");
        const QString mate = QStringLiteral("org.mate.background");
        QTest::newRow("Cinnamon")
            << Desktop::Cinnamon
            << QList<QStringList>{{"gsettings", "list-keys", cin},
                                  {"gsettings", "set", cin, "picture-options", "'stretched'"},
                                  {"gsettings", "set", cin, "picture-uri", "''"},
                                  {"gsettings", "set", cin, "picture-uri", "'@uri'"},
                                  {"gsettings", "get", cin, "picture-options"},
                                  {"gsettings", "get", cin, "picture-uri"}};
        QTest::newRow("MATE") << Desktop::Mate
                              << QList<QStringList>{
                                     {"gsettings", "list-keys", mate},
                                     {"gsettings", "set", mate, "picture-options", "'stretched'"},
                                     {"gsettings", "set", mate, "picture-filename", "''"},
                                     {"gsettings", "set", mate, "picture-filename", "'@'"},
                                     {"gsettings", "get", mate, "picture-options"},
                                     {"gsettings", "get", mate, "picture-filename"}};
        const QString hdmi = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0");
        const QString edp = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0");
        QList<QStringList> xfce{{"xfconf-query", "-c", "xfce4-desktop", "-l"}};
        for (const QString &m : {hdmi, edp}) {
            xfce << QStringList{"xfconf-query", "-c", "xfce4-desktop", "-p", m + "/image-style",
                                "-n",           "-t", "int",           "-s", "3"}
                 << QStringList{"xfconf-query", "-c", "xfce4-desktop", "-p", m + "/last-image",
                                "-n",           "-t", "string",        "-s", ""}
                 << QStringList{"xfconf-query", "-c", "xfce4-desktop", "-p", m + "/last-image",
                                "-n",           "-t", "string",        "-s", "@"};
        }
        for (const QString &m : {hdmi, edp})
            xfce << QStringList{"xfconf-query", "-c", "xfce4-desktop", "-p", m + "/last-image"};
        QTest::newRow("XFCE, every monitor") << Desktop::Xfce << xfce;
        QTest::newRow("LXQt") << Desktop::Lxqt
                              << QList<QStringList>{{"pcmanfm-qt", "--set-wallpaper=@",
                                                     "--wallpaper-mode=stretch"}};
        QTest::newRow("other X11: feh")
            << Desktop::OtherX11 << QList<QStringList>{{"feh", "--bg-scale", "@"}};
    }
    void commandLines()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QList<QStringList>, calls);
        useStandIns();
        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, desktop);
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString uri = QUrl::fromLocalFile(m_picture).toString(QUrl::FullyEncoded);
        for (QStringList &call : calls)
            for (QString &arg : call)
                arg.replace(QStringLiteral("@uri"), uri).replace(u'@', m_picture);
        QCOMPARE(invocations(log()), calls);
    }

    void fehReadsBackAPathWithAQuote()
    {
        useStandIns();
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("it's"))));
        const QString picture = m_dir.filePath(QStringLiteral("it's/Mix.bmp"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BM");
        file.close();
        const DesktopWallpaper::Result r = DesktopWallpaper::install(picture, Desktop::OtherX11);
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // The folder names are the attack and the awkward cases; the stand-in parses the command as
    // sway does and records the path that comes out of its expansion.
    void swayTakesEveryPathLiterally_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("command substitution") << "$(touch injected)";
        QTest::newRow("backquotes") << "`touch injected`";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("double quotes") << "say \"hi\"";
        QTest::newRow("quote escape attempt") << "a'\\''$(touch injected)'";
        QTest::newRow("two spaces") << "two  spaces";
        QTest::newRow("sway variable and $$") << "$mod $pic $$ $";
        QTest::newRow("backslashes") << "back\\slash\\$mod\\";
        QTest::newRow("command separators") << "semi;colon,comma";
        QTest::newRow("shell characters") << "~t *g? [x] #h {a,b} |&<>()";
        QTest::newRow("variable in braces") << "${HOME}";
        QTest::newRow("Chinese and spaces") << "周 记 本";
    }
    void swayTakesEveryPathLiterally()
    {
        QFETCH(QString, folder);
        const QString swayLog = useSwayStandIn();

        QTemporaryDir place;
        QVERIFY(QDir(place.path()).mkdir(folder));
        const QString picture = place.path() + u'/' + folder + QStringLiteral("/Mix.bmp");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BM");
        file.close();

        const DesktopWallpaper::Result r = DesktopWallpaper::install(picture, Desktop::Sway);
        const QString injected = m_dir.filePath(QStringLiteral("state/injected"));
        const bool ran = QFile::exists(injected);
        QFile::remove(injected);
        QVERIFY2(!ran, "a command in the path was run");
        QFile recorded(swayLog);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(QFile::decodeName(recorded.readAll()), picture + u'\n');
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void swayRefusesControlCharacters()
    {
        const QString swayLog = useSwayStandIn();
        QTemporaryDir place;
        const QString folder = QStringLiteral("line\nbreak");
        QVERIFY(QDir(place.path()).mkdir(folder));
        const QString picture = place.path() + u'/' + folder + QStringLiteral("/Mix.bmp");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const DesktopWallpaper::Result r = DesktopWallpaper::install(picture, Desktop::Sway);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("sway")));
        QVERIFY(!QFile::exists(swayLog)); // sway was never asked
    }

    void missingToolIsAFailure_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("XFCE") << Desktop::Xfce;
        QTest::newRow("LXQt") << Desktop::Lxqt;
        QTest::newRow("feh") << Desktop::OtherX11;
        QTest::newRow("unsupported") << Desktop::Unsupported;
    }
    void missingToolIsAFailure()
    {
        QFETCH(Desktop, desktop);
        qputenv("PATH", m_dir.filePath(QStringLiteral("state")).toLocal8Bit()); // no tools at all
        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, desktop);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void commandTimesOut()
    {
        useStandIns();
        const CommandResult r = CommandRunner::run(QStringLiteral("slowtool"), {}, 300);
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        QVERIFY(!r.ok());
    }

    void gvariantStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "file:///a/b.bmp";
        QTest::newRow("quote and backslash") << "/it's a \\ path";
        QTest::newRow("Chinese and spaces") << "/home/用户/周 记/Mix.bmp";
        QTest::newRow("empty") << "";
    }
    void gvariantStrings()
    {
        QFETCH(QString, text);
        bool ok = false;
        QCOMPARE(DesktopWallpaper::parseGvariantString(DesktopWallpaper::gvariantString(text), &ok),
                 text);
        QVERIFY(ok);
    }

    void plasmaOverDBus()
    {
        const QString fake =
            QCoreApplication::applicationDirPath() + QStringLiteral("/fake_plasmashell");
        if (PrivateSessionBus::program().isEmpty()) QSKIP("dbus-daemon not installed");
        PrivateSessionBus bus;
        QVERIFY(bus.start());
        QProcess shell;
        shell.start(fake, {});
        QVERIFY(shell.waitForStarted());
        QDBusConnection connection = QDBusConnection::sessionBus();
        QVERIFY(connection.isConnected());
        QTRY_VERIFY(
            connection.interface()->isServiceRegistered(QStringLiteral("org.kde.plasmashell")));

        const DesktopWallpaper::Result r = DesktopWallpaper::install(m_picture, Desktop::Plasma);
        QVERIFY2(r.ok, qPrintable(r.error));
        QFile file(log());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList scripts =
            QString::fromUtf8(file.readAll()).split(QStringLiteral("\n---\n"), Qt::SkipEmptyParts);
        QCOMPARE(scripts.size(), 3); // another value, the picture, the read-back
        const QString uri = QUrl::fromLocalFile(m_picture).toString(QUrl::FullyEncoded);
        QVERIFY(scripts[0].contains(QStringLiteral("writeConfig(\"Image\", \"\")")));
        QVERIFY(scripts[1].contains(QStringLiteral("writeConfig(\"Image\", \"%1\")").arg(uri)));
        QVERIFY(scripts[1].contains(QStringLiteral("d.wallpaperPlugin = \"org.kde.image\"")));
        QVERIFY(scripts[1].contains(QStringLiteral("writeConfig(\"FillMode\", 0)")));
        QVERIFY(scripts[2].contains(QStringLiteral("readConfig(\"Image\")")));

        shell.kill();
        shell.waitForFinished();
        // Without plasmashell the same call is a failure, not a silent success.
        QTRY_VERIFY(
            !connection.interface()->isServiceRegistered(QStringLiteral("org.kde.plasmashell")));
        QVERIFY(!DesktopWallpaper::install(m_picture, Desktop::Plasma).ok);
        bus.stop();
    }
};

QTEST_GUILESS_MAIN(TstDesktopWallpaper)
#include "tst_desktopwallpaper.moc"
