// Runs the built program in a temporary program folder and ends it the way a session would.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "InstanceChannel.h"
#include "TestSupport.h"
#include "fixtures/FakeWebService.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Exists;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

const char *const kIndex = R"(<?xml version="1.0"?>
<logodirectory>
  <logodirnode nodekind="folder" nodename="Pets" frameleft="-1" frametop="-1" framewidth="-1" frameheight="-1"
    phonemakeid="-1" phonemodelid="-1" logowidth="128" logoheight="128" fitkind="bigger" keepproportions="yes" uploadurl="">
    <logodirnode nodekind="logo" nodename="cat.jpg" frameleft="1" frametop="2" framewidth="30" frameheight="40"
      phonemakeid="0" phonemodelid="3" logowidth="96" logoheight="65" fitkind="width" keepproportions="no" uploadurl="http://wap/x"/>
  </logodirnode>
</logodirectory>
)";

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FRun.Path());
        FSavedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(FRun.Path()));
        fs::copy_file(VANTOREL_EXE, Folder() + "vantorel");
        fs::copy_file(std::string(VANTOREL_DATA_DIR) + "/phoneslist.xml", Folder() + "phoneslist.xml");
        WriteFile(Folder() + "Logo Directory/Pets/cat.jpg", "not really a picture");
        WriteFile(Folder() + "logodirectory.xml", kIndex);
        WriteFile(Folder() + "appstate.xml", R"(<appstate><activenodepath value="Pets/cat.jpg"/></appstate>)");
        // The service is a fake on this machine; it names our own version, so no dialog opens.
        WriteFile(Folder() + "parameters.xml", "<parameters><uploadhost value=\"" + FService.HostPort() +
                                                   "\"/><sendmailhost value=\"" + FService.HostPort() +
                                                   "\"/></parameters>");
        SetVersionReply(false);
    }

    void SetVersionReply(bool hold)
    {
        test::TScriptedReply reply;
        reply.Body = "1.1.4";
        reply.Hold = hold;
        FService.SetReply("/curversion.php", reply);
    }

    void TearDown() override
    {
        for (QProcess *p : FProcesses) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        qputenv("XDG_RUNTIME_DIR", FSavedRuntimeDir);
    }

    std::string Folder() const { return FProgram.Path(); }

    // On the X server of display when one is given; through the launcher's command when given.
    QProcess *Start(const QStringList &arguments = {}, const QString &display = {}, QStringList launcher = {})
    {
        auto *process = new QProcess;
        FProcesses.push_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), display.isEmpty() ? QStringLiteral("offscreen") : "xcb");
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(FRun.Path()));
        // The registration of every start, and the automation object, stay inside the test.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(FRun.Path() + "config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(FRun.Path() + "data"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QString::fromStdString("unix:path=" + FRun.Path() + "no-bus"));
        env.remove(QStringLiteral("http_proxy"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // As from a terminal, also when the tests run under nohup: the program keeps an ignored SIGHUP.
        process->setChildProcessModifier([] { std::signal(SIGHUP, SIG_DFL); });
        launcher << QString::fromStdString(Folder() + "vantorel") << arguments;
        process->start(launcher.takeFirst(), launcher);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // An X server of its own, so that the program's windows are real ones; empty when it failed.
    // It must not reset when its last client leaves: a program connecting meanwhile is refused.
    QString StartXServer()
    {
        auto *server = FXServer = new QProcess;
        FProcesses.push_back(server);
        server->start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"), QStringLiteral("-noreset")});
        while (!server->canReadLine())
            if (!server->waitForReadyRead(10000))
                return {};
        return ":" + QString::fromLatin1(server->readLine().trimmed());
    }

    // What xdotool printed, once it ended. Its exit code is not looked at: after the key that closes
    // a box, it may still address the window that went with the box.
    static QByteArray Xdotool(const QString &display, const QStringList &arguments)
    {
        QProcess user;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        user.setProcessEnvironment(env);
        user.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(user.waitForFinished(20000));
        return user.readAllStandardOutput().trimmed();
    }

    // The id of process pid's shown window named name; empty if none shows in time. xdotool's walk
    // of the window tree ends with an X error when a window goes away meanwhile (a program starting
    // or ending on the display), its --sync wait too, without a window: each look is a walk of its
    // own. Only the program's own box tells that it has its signal handler.
    static QString WaitForBox(const QString &display, qint64 pid, const QString &name)
    {
        const QStringList search{"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", name};
        for (QDeadlineTimer deadline(20s); !deadline.hasExpired(); QThread::msleep(50)) {
            const QByteArray found = Xdotool(display, search);
            if (!found.isEmpty())
                return QString::fromLatin1(found.split('\n').front());
        }
        return {};
    }

    // The window answers a request to come to the front once its message loop runs.
    static bool WaitForWindow(QProcess *process)
    {
        for (int attempt = 0; attempt < 300 && process->state() == QProcess::Running; ++attempt) {
            QLocalSocket socket;
            socket.connectToServer(TInstanceChannel::SocketPath(QStringLiteral("Vantorel")));
            if (socket.waitForConnected(200)) {
                socket.write("FOREGROUND\n");
                socket.flush();
                while (!socket.canReadLine() && socket.waitForReadyRead(2000)) {
                }
                if (socket.readLine().trimmed() == "OK")
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    static void EndOrderly(QProcess *process, int signal)
    {
        ::kill(static_cast<pid_t>(process->processId()), signal);
        ASSERT_TRUE(process->waitForFinished(20000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    bool AnyFileWritten() const
    {
        return Exists(Folder() + "options.xml") || ReadFile(Folder() + "logodirectory.xml") != kIndex ||
               ReadFile(Folder() + "appstate.xml").find("<appstate><activenodepath") != 0;
    }

    TTempDir FProgram;
    TTempDir FRun;
    QByteArray FSavedRuntimeDir;
    test::TFakeWebService FService;
    std::vector<QProcess *> FProcesses;
    QProcess *FXServer = nullptr;
};

// Names of the files written in a folder, in the order it happened.
class TWriteOrder {
public:
    explicit TWriteOrder(const std::string &folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(FFd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~TWriteOrder() { ::close(FFd); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(FFd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                // Files renamed into place, and the copies of damaged files (written in place).
                const std::string name = event->len ? event->name : "";
                const bool copy = name.size() > 8 && name.compare(name.size() - 8, 8, ".damaged") == 0;
                if (!name.empty() && ((event->mask & IN_MOVED_TO) || copy))
                    names.push_back(name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int FFd;
};

TEST_F(Startup, TerminationWritesStateOptionsAndIndexInThatOrder)
{
    QProcess *program = Start();
    // The second answer comes once the first activation, which the first request may overtake,
    // has restored the selection: a selection not yet restored is not written.
    ASSERT_TRUE(WaitForWindow(program) && WaitForWindow(program));
    TWriteOrder order(Folder());
    EndOrderly(program, SIGTERM);

    EXPECT_EQ(order.Names(), (std::vector<std::string>{"appstate.xml", "options.xml", "logodirectory.xml"}));

    // The selection restored at the first activation is the one written back.
    EXPECT_NE(ReadFile(Folder() + "appstate.xml").find(R"(<activenodepath value="Pets/cat.jpg")"), std::string::npos);
    const std::string options = ReadFile(Folder() + "options.xml");
    EXPECT_NE(options.find(R"(<login value="")"), std::string::npos);
    EXPECT_NE(options.find(R"(<jpegquality value="90")"), std::string::npos);
    EXPECT_NE(options.find(R"(<checknewversion value="yes")"), std::string::npos);
    const std::string index = ReadFile(Folder() + "logodirectory.xml");
    EXPECT_NE(index.find(R"(nodename="Pets")"), std::string::npos);
    EXPECT_NE(index.find(R"(nodename="cat.jpg" frameleft="1" frametop="2" framewidth="30" frameheight="40")"),
              std::string::npos);
    EXPECT_NE(index.find(R"(uploadurl="http://wap/x")"), std::string::npos);
}

TEST_F(Startup, InterruptAndHangUpEndTheProgramTheSameOrderlyWay)
{
    for (const int signal : {SIGINT, SIGHUP}) {
        QProcess *program = Start();
        ASSERT_TRUE(WaitForWindow(program));
        EndOrderly(program, signal);
        EXPECT_TRUE(Exists(Folder() + "options.xml")) << signal;
        EXPECT_NE(ReadFile(Folder() + "logodirectory.xml"), kIndex) << signal;
    }
}

TEST_F(Startup, TerminationWhileAStartUpBoxIsOpenStillEndsInOrder)
{
    // A damaged options file makes start-up show its box; the window answers its channel from
    // the box's loop.
    WriteFile(Folder() + "options.xml", "<options><login value=");
    // On an X server the window's activation comes after the end of start-up.
    const QString display = StartXServer();
    ASSERT_FALSE(display.isEmpty()) << "the X server names its display";
    QProcess *program = Start({}, display);
    ASSERT_TRUE(WaitForWindow(program));
    TWriteOrder order(Folder());
    EndOrderly(program, SIGTERM);
    // The state is written only if the first activation came before the end and restored it.
    std::vector<std::string> names = order.Names();
    std::erase(names, "appstate.xml");
    EXPECT_EQ(names, (std::vector<std::string>{"options.xml.damaged", "options.xml", "logodirectory.xml"}));
    EXPECT_NE(ReadFile(Folder() + "appstate.xml").find(R"(<activenodepath value="Pets/cat.jpg")"), std::string::npos);
}

TEST_F(Startup, AProgramFolderThatCannotBeWrittenIsSaidSoAndNothingGoesElsewhere)
{
    // Root writes anywhere but on a read-only mount, made here in a mount namespace of the
    // program's own; another user is kept out by the folder's permissions.
    QStringList launcher;
    if (::geteuid() == 0) {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "no mount namespace to be had";
        const QString readOnly =
            R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@")";
        launcher = {"unshare", "-m", "--propagation", "private", "sh", "-c", readOnly, "sh", Folder().c_str()};
    } else {
        fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::remove);
    }
    const QString display = StartXServer();
    ASSERT_FALSE(display.isEmpty()) << "the X server names its display";
    Start({}, display, launcher); // the only box of a sound start follows
    QProcess user;
    user.setEnvironment(QProcess::systemEnvironment() << "DISPLAY=" + display);
    user.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "^Error$"});
    EXPECT_TRUE(user.waitForFinished(20000)) << "no box shown";
    EXPECT_FALSE(Exists(FRun.Path() + "data/vantorel"));
    fs::permissions(Folder(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Startup, SecondInstanceEndsWithoutWritingAnyFile)
{
    QProcess *first = Start();
    ASSERT_TRUE(WaitForWindow(first));

    QProcess *second = Start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(AnyFileWritten());

    // The first one still runs and still answers for the title.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(WaitForWindow(first));
    EndOrderly(first, SIGTERM);
    EXPECT_TRUE(Exists(Folder() + "options.xml"));
}

TEST_F(Startup, SecondInstanceEndsAtOnceWhileItsVersionCheckWaits)
{
    SetVersionReply(true);
    QProcess *first = Start();
    ASSERT_TRUE(WaitForWindow(first));
    ASSERT_TRUE(FService.WaitForRequests(1, 10s));

    // Its check never gets an answer. Whether its request left before the quit was taken is up to
    // the threads: the instance waits for neither the request nor the answer.
    QProcess *second = Start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(AnyFileWritten());
    for (const auto &request : FService.Requests())
        EXPECT_EQ(request.Path, "/curversion.php");

    // The first one ends the orderly way although its check still waits too.
    EndOrderly(first, SIGTERM);
    EXPECT_TRUE(Exists(Folder() + "options.xml"));
}

TEST_F(Startup, AProgramWhoseDisplayGoesAwayWhileAnExchangeWaitsEnds)
{
    // A log-out: the X server ends while the version check waits on a silent service.
    SetVersionReply(true);
    const QString display = StartXServer();
    ASSERT_FALSE(display.isEmpty()) << "the X server names its display";
    QProcess *program = Start({}, display);
    ASSERT_TRUE(WaitForWindow(program));
    ASSERT_TRUE(FService.WaitForRequests(1, 10s));

    FXServer->terminate();
    EXPECT_TRUE(program->waitForFinished(5000));
}

TEST_F(Startup, SecondInstanceEndsOnceItsStartUpBoxIsAnsweredOrTerminated)
{
    QProcess *first = Start();
    ASSERT_TRUE(WaitForWindow(first));
    // The second one's start-up shows a box: its loop runs before the program's own.
    WriteFile(Folder() + "options.xml", "<options><login value=");
    TWriteOrder order(Folder());
    const QString display = StartXServer();
    ASSERT_FALSE(display.isEmpty()) << "the X server names its display";

    for (const bool answered : {true, false}) {
        QProcess *second = Start({}, display);
        // Once the box is shown, a user answers it, or the session ends.
        const QString box = WaitForBox(display, second->processId(), QStringLiteral("^Error$"));
        ASSERT_FALSE(box.isEmpty()) << "no box shown";
        if (answered)
            Xdotool(display, {"windowfocus", "--sync", box, "key", "Return"});
        else
            ::kill(static_cast<pid_t>(second->processId()), SIGTERM);

        ASSERT_TRUE(second->waitForFinished(20000)) << (answered ? "answered" : "terminated");
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }
    EXPECT_EQ(order.Names(), std::vector<std::string>{});
}

TEST_F(Startup, SecondInstanceAsksTheRunningOneToComeToTheFront)
{
    // Stand in for the running instance and listen to what the new one asks.
    QLocalServer running;
    ASSERT_TRUE(running.listen(TInstanceChannel::SocketPath(QStringLiteral("Vantorel"))));
    QProcess *second = Start();
    ASSERT_TRUE(running.waitForNewConnection(20000));
    QLocalSocket *socket = running.nextPendingConnection();
    while (!socket->canReadLine() && socket->waitForReadyRead(5000)) {
    }
    EXPECT_EQ(socket->readLine().trimmed(), "FOREGROUND");
    socket->write("OK\n");
    socket->flush();

    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(AnyFileWritten());
}

TEST_F(Startup, RegistrationSwitchesEndBeforeAnyWindow)
{
    for (const char *sw : {"/REGSERVER", "-unregserver"}) {
        QProcess *program = Start({QString::fromLatin1(sw)});
        ASSERT_TRUE(program->waitForFinished(20000)) << sw;
        EXPECT_EQ(program->exitCode(), 0) << sw;
        EXPECT_FALSE(Exists(FRun.Path() + "vantorel-" + std::to_string(::getuid()) + "-Vantorel")) << sw;
        EXPECT_FALSE(AnyFileWritten()) << sw;
    }
}

} // namespace
} // namespace vantorel
