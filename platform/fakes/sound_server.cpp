/*
 * Starts a private PulseAudio daemon in a fresh temporary folder, waits until its socket accepts
 * connections, and points PULSE_SERVER at it while the returned object lives. The destructor stops
 * the daemon, restores the previous value and deletes the folder. MonitorRecorder runs parec on
 * the null sink's monitor, and a reader thread appends the raw float bytes to a shared sample
 * vector under a mutex. finish stops the child, joins the thread and copies the samples out. The
 * free functions measure level and find where sound starts and ends.
 */
#include "platform/fakes/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Runs `args` in a child with stdout on `out` (or nowhere) and stderr
// nowhere; -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& args, int out, const std::vector<std::string>& env)
{
    // argv points into the strings of args, so args must outlive execvp; the trailing null ends
    // the list as execvp requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The parent gets the child's pid, or -1 when fork fails, and returns; only the child goes on.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // In the child, stdin and stderr go to /dev/null, and stdout goes to out when it is not
    // negative.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(out >= 0 ? out : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // putenv keeps the pointers themselves; the child either execs or exits, so env stays in place
    // for as long as it is needed.
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit leaves the forked copy of the parent's atexit handlers
    // and stream buffers untouched.
    _exit(127);
}

// A readiness probe: true when a stream connection to the socket succeeds, and the connection is
// closed at once. The zeroed address keeps a truncated path terminated.
bool accepts(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// SIGTERM, then a blocking waitpid so the child is reaped; a pid of zero or less means nothing to
// stop.
void endChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

std::unique_ptr<PrivateSoundServer> PrivateSoundServer::start()
{
    // mkdtemp fills in the X's in place, so pattern then holds the folder's name.
    char pattern[] = "/tmp/quelmar-sound-XXXXXX";
    if (!mkdtemp(pattern))
        return nullptr;
    std::unique_ptr<PrivateSoundServer> server(new PrivateSoundServer);
    server->folder_ = pattern;
    const std::string socketPath = server->folder_ + "/native";
    server->address_ = "unix:" + socketPath;
    // No configuration files, no session bus, no idle exit: only the socket
    // and one null sink at the test sounds' rate, so nothing is resampled.
    const std::vector<std::string> args
        = {"pulseaudio",
           "-n",
           "--daemonize=no",
           "--exit-idle-time=-1",
           "--use-pid-file=no",
           "--disable-shm=yes",
           "--log-target=stderr",
           "-L",
           "module-native-protocol-unix socket=" + socketPath + " auth-anonymous=1",
           "-L",
           "module-null-sink sink_name=quelmar_null rate=44100 channels=1 format=float32le"};
    server->daemon_ = spawn(args, -1,
                            {"HOME=" + server->folder_, "XDG_RUNTIME_DIR=" + server->folder_,
                             "PULSE_RUNTIME_PATH=" + server->folder_, "XDG_CONFIG_HOME=" + server->folder_});
    if (server->daemon_ < 0)
        return nullptr;
    // Up to 100 probes 50 ms apart, about five seconds; a daemon that has already exited is reaped
    // and the start is abandoned.
    for (int tries = 0; tries < 100 && !accepts(socketPath); ++tries) {
        if (waitpid(server->daemon_, nullptr, WNOHANG) == server->daemon_) {
            server->daemon_ = -1;
            return nullptr;
        }
        usleep(50000);
    }
    // Returning null destroys server, whose destructor stops the daemon and removes the folder.
    if (!accepts(socketPath))
        return nullptr;
    // Saved before the override so the destructor can put the old value back.
    if (const char* previous = getenv("PULSE_SERVER"))
        server->previousServer_ = previous;
    setenv("PULSE_SERVER", server->address_.c_str(), 1);
    return server;
}

PrivateSoundServer::~PrivateSoundServer()
{
    endChild(daemon_);
    if (previousServer_)
        setenv("PULSE_SERVER", previousServer_->c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// The reader thread's record.
struct MonitorRecorder::State {
    // Shared with the reader thread through shared_ptr, so the lambda keeps it alive on its own.
    std::mutex mutex;
    std::vector<float> samples;
    std::string partial; // bytes of a sample split across reads
    std::thread reader;
};

MonitorRecorder::MonitorRecorder(const PrivateSoundServer& server) : state_(std::make_shared<State>())
{
    int fds[2];
    // On failure child_ stays -1 and running() is false.
    if (pipe(fds) != 0)
        return;
    child_ = spawn({"parec", "--server=" + server.address(), "--device=" + server.monitor(), "--format=float32le",
                    "--rate=44100", "--channels=1", "--latency-msec=10", "--raw"},
                   fds[1], {});
    // The parent closes its write end so read sees end of file once parec exits.
    close(fds[1]);
    if (child_ < 0) {
        close(fds[0]);
        return;
    }
    state_->reader = std::thread([state = state_, fd = fds[0]] {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            const std::lock_guard lock(state->mutex);
            state->partial.append(buffer, static_cast<std::size_t>(n));
            // With 10 bytes pending, whole is 2: eight bytes become two samples and two bytes wait
            // for the next read.
            const std::size_t whole = state->partial.size() / sizeof(float);
            const std::size_t old = state->samples.size();
            state->samples.resize(old + whole);
            std::memcpy(state->samples.data() + old, state->partial.data(), whole * sizeof(float));
            state->partial.erase(0, whole * sizeof(float));
        }
        close(fd);
    });
}

MonitorRecorder::~MonitorRecorder() { finish(); }

bool MonitorRecorder::awaitSamples()
{
    // 200 waits of 10 ms make the two seconds; the loop also ends once the child is gone.
    for (int tries = 0; running() && tries < 200; ++tries) {
        {
            const std::lock_guard lock(state_->mutex);
            if (!state_->samples.empty())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Recording MonitorRecorder::finish()
{
    // Killing parec first gives the reader end of file, so the join can return.
    endChild(child_);
    child_ = -1;
    if (state_->reader.joinable())
        state_->reader.join();
    const std::lock_guard lock(state_->mutex);
    Recording out;
    out.samples = state_->samples;
    return out;
}

double rmsOf(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    // to is clamped to the size; an empty or reversed range gives 0.
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// A ratio of 0.5 gives about -6.02; a ratio of 0 gives negative infinity.
double decibels(double ratio) { return 20 * std::log10(ratio); }

std::size_t firstSound(const std::vector<float>& samples, std::size_t from, float threshold)
{
    for (std::size_t i = from; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold)
            return i;
    return samples.size();
}

std::size_t endOfSound(const std::vector<float>& samples, std::size_t from, float threshold)
{
    // Scans backwards and returns one past the last loud sample: with only index 3 loud and from
    // 0, the result is 4.
    for (std::size_t i = samples.size(); i > from; --i)
        if (std::fabs(samples[i - 1]) > threshold)
            return i;
    return from;
}

} // namespace platform
