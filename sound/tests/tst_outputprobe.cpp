// Whether a PulseAudio server may be there, asked wherever libpulse looks for
// one: PULSE_SERVER, the client.conf files and their drop-ins, the X11 root
// window, the runtime and system sockets. Each row puts the test's own server
// (or nothing) in one of those places, and libpulse itself, through pactl,
// must find what the probe found.

#include "sound/outputprobe.h"
#include "sound/tests/privatesoundserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Every one of these is cleared before each row, so nothing of the runner's own session reaches
// the probe or pactl; the row then sets HOME, XDG_RUNTIME_DIR and its own variables.
const char *const pulseVariables[] = {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_CONFIG_PATH",
                                      "PULSE_RUNTIME_PATH", "PULSE_BINARY", "XDG_RUNTIME_DIR", "HOME",
                                      "DISPLAY", "SSH_CONNECTION", "XDG_SESSION_ID"};

// An X server of the test's own, for the rows about its root window.
class OwnXServer
{
public:
    // Without Xvfb the display stays empty, and the rows that use the root window are skipped.
    OwnXServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // Without -noreset it would forget the root window's properties as
        // soon as the test's own connection closes.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // -displayfd 1 has Xvfb print its display number as a line on standard output once it is
        // ready.
        if (m_server.waitForReadyRead(10000))
            m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~OwnXServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    // Sets (or, for an empty value, removes) a string property of the root window.
    bool setRootProperty(const char *name, const QString &value) const
    {
        // xcb_connect returns a connection object even when it fails, so the error is read from it
        // and it is always disconnected.
        xcb_connection_t *x11 = xcb_connect(m_display.toLatin1().constData(), nullptr);
        bool done = !xcb_connection_has_error(x11);
        if (done) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
            // The atom is interned, and made if new; its reply, allocated by xcb, is freed with
            // std::free.
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
                xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
            const QByteArray bytes = value.toUtf8();
            const xcb_void_cookie_t change = bytes.isEmpty()
                ? xcb_delete_property_checked(x11, root, atom->atom)
                : xcb_change_property_checked(x11, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                                              uint32_t(bytes.size()), bytes.constData());
            // Checked requests let request_check wait for the server's answer, so the property is
            // in place before this returns.
            xcb_generic_error_t *error = xcb_request_check(x11, change);
            done = !error;
            std::free(error);
        }
        xcb_disconnect(x11);
        return done;
    }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

// One data-driven test: each row lays out files, variables and a root-window property, then
// compares the probe with the expected answer and with what pactl finds.
class TestOutputProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void agreesWithLibpulse_data();
    void agreesWithLibpulse();

private:
    std::unique_ptr<PrivateSoundServer> m_server;
    std::unique_ptr<OwnXServer> m_x11;
};

void TestOutputProbe::initTestCase()
{
    m_server = std::make_unique<PrivateSoundServer>();
    XHD_REQUIRE_SOUND_SERVER(*m_server);
    // Made only after the sound-server check, so a skipped test starts no X server; it may still
    // come up with no display.
    m_x11 = std::make_unique<OwnXServer>();
}

void TestOutputProbe::cleanupTestCase()
{
    m_x11.reset();
    m_server.reset();
}

// Where `sure` is false the probe's answer is checked but pactl's is not, as in the autospawn row,
// where the probe lets the module try.
void TestOutputProbe::agreesWithLibpulse_data()
{
    // Files are "path=content" under the row's own folder @, which is also
    // its HOME; "path->" makes a link to the server's socket. @server names
    // the server, @none a socket nobody listens on.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("rootWindow"); // PULSE_SERVER on the X11 root window
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("sure"); // libpulse connects where the probe found a server

    const QString server = QStringLiteral("default-server = @server\n");
    const QString none = QStringLiteral("default-server = unix:@none\n");
    // XDG_RUNTIME_DIR is the row's @/run, so this link is the runtime socket libpulse tries when
    // nothing names a server.
    const QStringList runtime{QStringLiteral("run/pulse/native->")};
    // The root window is read only with SSH_CONNECTION set, as the two rows about it show.
    const QStringList overSsh{QStringLiteral("SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"), QStringLiteral("DISPLAY=@display")};

    QTest::newRow("nothing anywhere") << QStringList() << QStringList() << QString() << false << true;
    QTest::newRow("PULSE_SERVER") << QStringList() << QStringList{"PULSE_SERVER=@server"} << QString() << true << true;
    QTest::newRow("PULSE_SERVER, no server there") << runtime << QStringList{"PULSE_SERVER=unix:@none"} << QString()
                                                   << false << true;
    // An empty PULSE_SERVER still counts as set: the runtime socket beside it is not found.
    QTest::newRow("PULSE_SERVER empty") << runtime << QStringList{"PULSE_SERVER="} << QString() << false << true;
    // The list is tried in order: the dead socket first, then the test's server.
    QTest::newRow("PULSE_SERVER, a list") << QStringList() << QStringList{"PULSE_SERVER=unix:@none @server"}
                                          << QString() << true << true;
    QTest::newRow("the runtime folder") << runtime << QStringList() << QString() << true << true;
    QTest::newRow("PULSE_RUNTIME_PATH") << QStringList{"elsewhere/native->"} << QStringList{"PULSE_RUNTIME_PATH=@/elsewhere"}
                                        << QString() << true << true;
    // PULSE_RUNTIME_PATH replaces the runtime folder rather than adding to it, so the link under
    // run/pulse is not found.
    QTest::newRow("PULSE_RUNTIME_PATH over the runtime folder")
        << runtime << QStringList{"PULSE_RUNTIME_PATH=@/elsewhere"} << QString() << false << true;
    QTest::newRow("~/.config/pulse/client.conf") << QStringList{".config/pulse/client.conf=" + server} << QStringList()
                                                 << QString() << true << true;
    QTest::newRow("~/.pulse/client.conf") << QStringList{".pulse/client.conf=" + server} << QStringList() << QString()
                                          << true << true;
    // ~/.pulse/client.conf is read instead of ~/.config/pulse/client.conf, so its dead server
    // decides.
    QTest::newRow("~/.pulse/client.conf over ~/.config/pulse")
        << QStringList{".pulse/client.conf=" + none, ".config/pulse/client.conf=" + server} << QStringList()
        << QString() << false << true;
    QTest::newRow("a drop-in beside client.conf")
        << QStringList{".config/pulse/client.conf=# nothing here\n", ".config/pulse/client.conf.d/50-server.conf=" + server}
        << QStringList() << QString() << true << true;
    // A server named in client.conf is the only one tried; the runtime socket is no fallback.
    QTest::newRow("a server in client.conf, no other tried")
        << (QStringList{".config/pulse/client.conf=" + none} + runtime) << QStringList() << QString() << false << true;
    QTest::newRow("PULSE_CLIENTCONFIG") << QStringList{"my.conf=" + server} << QStringList{"PULSE_CLIENTCONFIG=@/my.conf"}
                                        << QString() << true << true;
    // A PULSE_CLIENTCONFIG that names no file still keeps the home folder's client.conf from being
    // read.
    QTest::newRow("PULSE_CLIENTCONFIG not there: no other read")
        << QStringList{".config/pulse/client.conf=" + server} << QStringList{"PULSE_CLIENTCONFIG=@/missing.conf"}
        << QString() << false << true;
    QTest::newRow("PULSE_CONFIG_PATH") << QStringList{"conf/client.conf=" + server} << QStringList{"PULSE_CONFIG_PATH=@/conf"}
                                       << QString() << true << true;
    QTest::newRow("PULSE_SERVER over client.conf") << QStringList{".config/pulse/client.conf=" + none}
                                                   << QStringList{"PULSE_SERVER=@server"} << QString() << true << true;
    QTest::newRow("the X11 root window, over ssh") << QStringList() << overSsh << "@server" << true << true;
    QTest::newRow("the X11 root window, not over ssh") << QStringList() << QStringList{"DISPLAY=@display"} << "@server"
                                                       << false << true;
    QTest::newRow("the X11 root window over client.conf")
        << QStringList{".config/pulse/client.conf=" + none} << overSsh << "@server" << true << true;
    // PULSE_SERVER outranks the root window even when it names a dead socket.
    QTest::newRow("PULSE_SERVER over the X11 root window")
        << QStringList() << (overSsh + QStringList{"PULSE_SERVER=unix:@none"}) << "@server" << false << true;
    // libpulse may start a server of its own where none listens, but never
    // for root: the probe lets the module try, unless the test runs as root.
    QTest::newRow("a server started where none listens")
        << QStringList{".config/pulse/client.conf=autospawn = yes\ndaemon-binary = /bin/true\n"} << QStringList()
        << QString() << (::getuid() != 0) << (::getuid() == 0);
    // A dead server named on the root window is not replaced by a started one, whoever runs the
    // test.
    QTest::newRow("no server started for a session named on the root window")
        << QStringList{".config/pulse/client.conf=autospawn = yes\ndaemon-binary = /bin/true\n"} << overSsh
        << "unix:@none" << false << true;
}

void TestOutputProbe::agreesWithLibpulse()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, environment);
    QFETCH(QString, rootWindow);
    QFETCH(bool, found);
    QFETCH(bool, sure);

    // The row's folder, which is also its HOME; it and everything in it go when the row ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // @server, @none and @display are replaced before the bare @, which would otherwise take their
    // first character: PULSE_RUNTIME_PATH=@/elsewhere becomes the folder's path plus /elsewhere,
    // and @none a socket under nobody/ that no one makes.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("@server"), m_server->address())
            .replace(QLatin1String("@none"), dir.filePath(QStringLiteral("nobody/native")))
            .replace(QLatin1String("@display"), m_x11->display())
            .replace(QLatin1Char('@'), dir.path());
    };
    for (const QString &file : files) {
        const bool link = file.endsWith(QLatin1String("->"));
        // A link entry has no '=', so section 0 is the whole entry: run/pulse/native-> gives the
        // path run/pulse/native.
        const QString path = dir.filePath(file.section(QLatin1Char('='), 0, 0).remove(QLatin1String("->")));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (link) {
            QVERIFY(QFile::link(m_server->socket(), path));
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Taking the sections from 1 to the end keeps any later '=' in the content, as in
            // default-server = @server.
            out.write(fill(file.section(QLatin1Char('='), 1)).toUtf8());
        }
    }
    if (!rootWindow.isEmpty() && m_x11->display().isEmpty())
        QSKIP("needs Xvfb");
    if (!rootWindow.isEmpty())
        QVERIFY(m_x11->setRootProperty("PULSE_SERVER", fill(rootWindow)));
    // Removes the property however the row ends, early QVERIFY and QCOMPARE returns included, so
    // no later row sees it.
    const auto clearRootWindow = qScopeGuard([this, &rootWindow] {
        if (!rootWindow.isEmpty())
            m_x11->setRootProperty("PULSE_SERVER", {});
    });

    // Set in this process, so the probe reads them and pactl inherits them.
    const QByteArray home = dir.path().toLocal8Bit();
    for (const char *name : pulseVariables)
        qunsetenv(name);
    qputenv("HOME", home);
    qputenv("XDG_RUNTIME_DIR", home + "/run");
    for (const QString &variable : environment)
        qputenv(variable.section(QLatin1Char('='), 0, 0).toLatin1(), fill(variable.section(QLatin1Char('='), 1)).toLocal8Bit());
    // A system-wide server is allowed for only where the row sets neither files nor variables;
    // elsewhere the row's own places decide.
    const bool systemServer = QFileInfo::exists(QStringLiteral("/var/run/pulse/native")) && files.isEmpty()
        && environment.isEmpty(); // a machine's own system-wide server would be found too
    QCOMPARE(outputprobe::mayOpen({QStringLiteral("pulseaudio")}), found || systemServer);

    // Where the probe says none, libpulse finds none; where it finds ours,
    // libpulse connects to it.
    QProcess pactl;
    // pactl info connects through libpulse with the same variables, files and root window, and
    // exits with 0 only when it reached a server.
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    QVERIFY(pactl.waitForFinished(20000));
    if (sure)
        QCOMPARE(pactl.exitCode() == 0, found || systemServer);
}

// No GUI application object: the X server is reached through xcb directly.
QTEST_GUILESS_MAIN(TestOutputProbe)
#include "tst_outputprobe.moc"
