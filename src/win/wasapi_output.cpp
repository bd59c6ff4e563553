/*
 * Plays sound through WASAPI in shared mode and watches for changes of the output devices.
 * WasapiStream gives each stream a thread that creates the device objects, waits for commands and
 * buffer events, and calls the data callback to fill the free room. Callers reach that thread
 * through ask, which blocks until it answers, and read the playing time from an anchor under
 * clock_lock_. A lost device is only recorded, for the owner to find through lost(). EndpointWatch
 * reports new default devices and devices that become active.
 */
#include "win/wasapi_output.h"

#include "win/win.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <optional>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "core/os.h"

namespace torva::win {
namespace {

// Owns one COM reference and releases it at the end of its scope. out() doesn't release a pointer
// already held, so use it only while empty.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

std::string hresult_text(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    return std::string(what) + " failed (" + code + ")";
}

// The sample format of a mix format, when it is one the mixer writes.
std::optional<media::SampleFormat> sample_format_of(const WAVEFORMATEX& f) {
    WORD tag = f.wFormatTag;
    WORD bits = f.wBitsPerSample;
    // 22 is the number of bytes WAVEFORMATEXTENSIBLE adds to WAVEFORMATEX; checking cbSize first
    // keeps the cast from reading past a shorter record.
    if (tag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22) {
        const auto& ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f);
        // The sub-format GUIDs share one base; their first field is the tag.
        tag = static_cast<WORD>(ext.SubFormat.Data1);
        // A 32-bit container with 24 valid bits is accepted and written as 32-bit samples, but a
        // 16-bit container with 12 valid bits is refused.
        if (ext.Samples.wValidBitsPerSample != 0 && ext.Samples.wValidBitsPerSample != bits && bits != 32) return {};
    }
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32) return media::SampleFormat::F32;
    if (tag == WAVE_FORMAT_PCM && bits == 16) return media::SampleFormat::I16;
    if (tag == WAVE_FORMAT_PCM && bits == 32) return media::SampleFormat::I32;
    return {};
}

// The performance counter in 100 ns units, the unit IAudioClock uses for its own timestamps. With
// a frequency of 3,000,000, a count of 6,000,000 becomes 20,000,000, which is 2 seconds.
// Multiplying in floating point avoids overflowing 64 bits.
std::uint64_t qpc_100ns() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(static_cast<long double>(now.QuadPart) * 1e7L / frequency);
}

// One output stream with its own thread. open() must succeed before start() or stop(), since both
// wait for an answer from the render loop.
class WasapiStream final : public media::OutputStream {
public:
    explicit WasapiStream(DataCallback callback) : callback_(std::move(callback)) {}
    ~WasapiStream() override {
        // The thread is joined before wake_ is closed, because its loop waits on that handle.
        // After a failed open() the thread is already joined.
        if (thread_.joinable()) {
            command_.store(Command::Quit);
            SetEvent(wake_);
            thread_.join();
        }
        if (wake_) CloseHandle(wake_);
    }

    Status<> open() {
        wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!wake_) return fail("CreateEvent failed: " + last_error());
        std::promise<std::string> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, &opened] { run(opened); });
        // Blocks until create() has finished on the new thread; an empty string means success.
        // After an error the thread leaves run() without entering the loop, so the join below
        // ends.
        std::string error = result.get();
        if (!error.empty()) {
            thread_.join();
            return fail(error);
        }
        return done();
    }

    media::OutputFormat format() const override { return format_; }
    std::uint32_t buffer_frames() const override { return buffer_frames_; }

    std::uint64_t clock_ns() override {
        std::lock_guard guard(clock_lock_);
        if (!running_) return position_ns_;
        // Between device reads the time is extrapolated from the last anchor: 50,000 units of 100
        // ns later adds 5,000,000 ns. While stopped, the clock stands still at position_ns_.
        return position_ns_ + (qpc_100ns() - position_qpc_) * 100u;
    }

    bool start() override { return ask(Command::Start); }
    void stop() override { ask(Command::Stop); }

    std::optional<std::string> lost() const override {
        const HRESULT hr = lost_.load();
        if (hr == S_OK) return std::nullopt;
        return hresult_text("the device was invalidated: rendering", hr);
    }

private:
    enum class Command : int { None, Start, Stop, Quit };

    // The lock is held from storing the command until the wait begins, so answer() can't slip in
    // before answered_ is cleared. There is room for one command only, so calls must not overlap.
    bool ask(Command c) {
        std::unique_lock lock(ask_lock_);
        command_.store(c);
        answered_ = false;
        SetEvent(wake_);
        answer_.wait(lock, [this] { return answered_; });
        return last_answer_;
    }

    void answer(bool ok) {
        std::lock_guard lock(ask_lock_);
        answered_ = true;
        last_answer_ = ok;
        answer_.notify_all();
    }

    // The stream's own thread: COM lives here, and so does every call on the
    // device objects.
    void run(std::promise<std::string>& opened) {
        os::set_thread_name("torva-audio");
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            Device device;  // released here, before COM ends on this thread
            device_ = &device;
            std::string error = create();
            // Taken before the string is moved into the promise, since a moved-from string says
            // nothing reliable about success.
            const bool ok = error.empty();
            opened.set_value(std::move(error));  // `opened` is gone after this
            if (ok) render_loop();
            device_ = nullptr;
        }
        if (audio_event_) CloseHandle(audio_event_);
        // Only a successful CoInitializeEx may be balanced, and S_FALSE, for a thread already
        // initialised, counts as success.
        if (SUCCEEDED(com)) CoUninitialize();
    }

    // Returns an empty string on success, else the text of the first failure. Initialize must come
    // before the event handle, the buffer size and the services, which need an initialised client.
    // Whatever was obtained before a failure is released when run() leaves the Device's scope.
    std::string create() {
        ComPtr<IMMDeviceEnumerator> enumerator;
        HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(enumerator.out()));
        if (FAILED(hr)) return hresult_text("creating the device enumerator", hr);
        ComPtr<IMMDevice> device;
        hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.out());
        if (FAILED(hr)) return hresult_text("finding the default output device", hr);
        hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(device_->client.out()));
        if (FAILED(hr)) return hresult_text("activating the audio client", hr);
        WAVEFORMATEX* mix = nullptr;
        hr = device_->client->GetMixFormat(&mix);
        if (FAILED(hr) || !mix) return hresult_text("reading the mix format", hr);
        const auto sample_format = sample_format_of(*mix);
        // The F32 fallback only fills the field: an unsupported format fails just below, and the
        // stream is then never handed out.
        format_ = media::OutputFormat{mix->nChannels, mix->nSamplesPerSec, sample_format.value_or(media::SampleFormat::F32)};
        if (!sample_format || mix->nChannels == 0 || mix->nSamplesPerSec == 0) {
            CoTaskMemFree(mix);
            return "Device audio format could not be mapped to a supported format";
        }
        // Zero durations leave the buffer size to the audio engine, so the real size is read back
        // below.
        hr = device_->client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 0, 0, mix, nullptr);
        // The mix format is freed once Initialize has read it and before hr is tested, so success
        // and failure both release it.
        CoTaskMemFree(mix);
        if (FAILED(hr)) return hresult_text("initialising the stream", hr);
        audio_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!audio_event_ || FAILED(hr = device_->client->SetEventHandle(audio_event_))) return hresult_text("SetEventHandle", hr);
        UINT32 frames = 0;
        if (FAILED(hr = device_->client->GetBufferSize(&frames)) || frames == 0) return hresult_text("GetBufferSize", hr);
        buffer_frames_ = frames;
        if (FAILED(hr = device_->client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(device_->render.out()))))
            return hresult_text("getting the render client", hr);
        if (FAILED(hr = device_->client->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(device_->clock.out()))))
            return hresult_text("getting the audio clock", hr);
        // A zero frequency is refused here because read_position() divides by it.
        if (FAILED(hr = device_->clock->GetFrequency(&clock_frequency_)) || clock_frequency_ == 0)
            return hresult_text("reading the clock frequency", hr);
        return {};
    }

    // The device position in nanoseconds and the moment it was read. The
    // clock's frequency is bytes per second under Wine and frames or 100 ns
    // units elsewhere: always divide by it.
    std::uint64_t read_position() {
        UINT64 position = 0, qpc = 0;
        if (SUCCEEDED(device_->clock->GetPosition(&position, &qpc))) {
            std::lock_guard guard(clock_lock_);
            // With a frequency of 48,000, a position of 24,000 becomes 500,000,000 ns, half a
            // second.
            position_ns_ = static_cast<std::uint64_t>(static_cast<long double>(position) * 1e9L / clock_frequency_);
            // Position and moment are stored under one lock, so clock_ns() never combines values
            // from two reads. A missing timestamp is replaced by the counter's present value.
            position_qpc_ = qpc ? qpc : qpc_100ns();
        }
        // When the device can't be read, the last known position stands.
        std::lock_guard guard(clock_lock_);
        return position_ns_;
    }

    // A device that was unplugged or disabled says so in every call; the
    // output then moves to the new default device.
    bool invalidated(HRESULT hr) {
        if (hr != AUDCLNT_E_DEVICE_INVALIDATED) return false;
        // The thread goes on answering commands after this, so a later stop() still returns.
        lost_.store(hr);
        return true;
    }

    // Fills whatever room the device buffer has; other stream errors are ignored.
    void fill() {
        UINT32 padding = 0;
        HRESULT hr = device_->client->GetCurrentPadding(&padding);
        // invalidated() is asked first, so a lost device is recorded before the general failure
        // test returns. Padding is what is queued but not yet played; a full buffer leaves nothing
        // to do.
        if (invalidated(hr) || FAILED(hr) || padding >= buffer_frames_) return;
        const UINT32 room = buffer_frames_ - padding;
        BYTE* data = nullptr;
        hr = device_->render->GetBuffer(room, &data);
        if (invalidated(hr) || FAILED(hr) || !data) return;
        const std::uint64_t now = read_position();
        // New frames are heard after the queued ones: 480 frames of padding at 48,000 Hz put them
        // 10,000,000 ns ahead of now.
        const std::uint64_t ahead = static_cast<std::uint64_t>(padding * 1e9 / format_.sample_rate);
        callback_(data, std::size_t{room} * format_.channels, now, now + ahead);
        // Releases the same number of frames that GetBuffer lent, and the zero flags mark them as
        // real sound, not silence.
        device_->render->ReleaseBuffer(room, 0);
    }

    // Waits for a command or for the device to want data, and alone decides whether the device is
    // started. Start while playing changes nothing and answers true; a failed Start answers false
    // and leaves the loop idle.
    void render_loop() {
        bool started = false;
        for (;;) {
            HANDLE handles[2] = {wake_, audio_event_};
            // When both events are set the lower index wins, so wake_ is served first and the
            // audio event stays set for the next round. After 2 seconds without either, the loop
            // comes round without filling; a stopped stream waits without limit.
            const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, started ? 2000 : INFINITE);
            // Read after every wake, whatever caused it, so a command may be taken on an audio
            // event; the wake-up that follows then finds None and does nothing.
            const Command c = command_.exchange(Command::None);
            if (c == Command::Quit) return;
            if (c == Command::Start) {
                if (!started) {
                    fill();  // the first buffer goes in before the device starts
                    const HRESULT hr = device_->client->Start();
                    invalidated(hr);
                    started = SUCCEEDED(hr);
                    set_running(started);
                }
                answer(started);
            } else if (c == Command::Stop) {
                if (started) device_->client->Stop();
                started = false;
                read_position();
                set_running(false);
                answer(true);
            }
            if (started && woke == WAIT_OBJECT_0 + 1) fill();
        }
    }

    void set_running(bool running) {
        // The anchor is renewed before the flag flips, otherwise a start would count the whole
        // pause as played time. read_position() locks clock_lock_ itself, so the guard must come
        // after it.
        read_position();
        std::lock_guard guard(clock_lock_);
        running_ = running;
    }

    DataCallback callback_;
    std::thread thread_;
    HANDLE wake_ = nullptr;
    HANDLE audio_event_ = nullptr;
    std::atomic<Command> command_{Command::None};
    std::mutex ask_lock_;
    std::condition_variable answer_;
    bool answered_ = false;
    bool last_answer_ = false;

    struct Device {
        ComPtr<IAudioClient> client;
        ComPtr<IAudioRenderClient> render;
        ComPtr<IAudioClock> clock;
    };
    Device* device_ = nullptr;  // lives on the stream's thread
    UINT64 clock_frequency_ = 0;
    // Format, buffer size and clock frequency are written in create() before open() returns and
    // only read afterwards, so they need no lock.
    media::OutputFormat format_;
    std::uint32_t buffer_frames_ = 0;

    // Written on the stream's thread and read by lost() from others, hence atomic.
    std::atomic<HRESULT> lost_{S_OK};

    // Guards the three fields below, which the stream's thread writes and clock_ns() reads from
    // other threads.
    std::mutex clock_lock_;
    bool running_ = false;
    std::uint64_t position_ns_ = 0;
    std::uint64_t position_qpc_ = 0;
};

// The system's word on the output devices. Its calls come on a thread of
// the system's own: each only sets a flag of the output's and wakes its thread.
class EndpointWatch final : public media::DeviceWatch, public IMMNotificationClient {
public:
    // A failed registration is logged but not reported to the caller: the object exists and simply
    // sends no events.
    explicit EndpointWatch(media::DeviceEvents events) : events_(std::move(events)) {
        com_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(enumerator_.out()));
        if (SUCCEEDED(hr)) hr = enumerator_->RegisterEndpointNotificationCallback(this);
        registered_ = SUCCEEDED(hr);
        if (!registered_) log_line("[app] sound devices are not watched: " + hresult_text("registering for device changes", hr));
    }
    ~EndpointWatch() override {
        if (registered_) enumerator_->UnregisterEndpointNotificationCallback(this);
        // Released by hand because the member's own destructor would run after CoUninitialize.
        // Clearing p prevents a second release. COM is initialised per thread, so destroy the
        // watch on the thread that made it.
        if (enumerator_.p) {
            enumerator_.p->Release();
            enumerator_.p = nullptr;
        }
        if (SUCCEEDED(com_)) CoUninitialize();
    }
    EndpointWatch(const EndpointWatch&) = delete;
    EndpointWatch& operator=(const EndpointWatch&) = delete;

    // Owned by the output, not by COM: the counts are only for the interface.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
            *out = static_cast<IMMNotificationClient*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // Windows reports a new default once per role; this keeps the flow and role that
        // WasapiStream opens, so one change gives one event.
        if (flow == eRender && role == eConsole) events_(media::DeviceEvent::DefaultChanged);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD state) override {
        // Other states are dropped here, as a stream whose device goes away finds out from its own
        // calls.
        if (state == DEVICE_STATE_ACTIVE) events_(media::DeviceEvent::Appeared);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    // Called on a system thread, so it must not rely on running on the thread that made the watch.
    media::DeviceEvents events_;
    HRESULT com_ = E_FAIL;
    ComPtr<IMMDeviceEnumerator> enumerator_;
    bool registered_ = false;
};

}  // namespace

std::unique_ptr<media::DeviceWatch> watch_wasapi_devices(media::DeviceEvents events) {
    return std::make_unique<EndpointWatch>(std::move(events));
}

Result<std::unique_ptr<media::OutputStream>> open_wasapi_output(media::OutputStream::DataCallback callback) {
    auto stream = std::make_unique<WasapiStream>(std::move(callback));
    // On failure the stream is destroyed on return, and the caller gets only the error text.
    if (auto opened = stream->open(); !opened) return fail(opened.error());
    return std::unique_ptr<media::OutputStream>(std::move(stream));
}

}  // namespace torva::win
