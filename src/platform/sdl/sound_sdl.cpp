// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker through SDL audio. Sounds are made on a thread of their own, so that
// neither opening the audio device nor the sound itself ever holds up the program. The
// device is open only while a sound plays: an open SDL audio device keeps waking up
// to feed silence, and an idle program must not wake at all. For the same reason SDL's
// audio subsystem runs only from a sound until it has ended (with ALSA it looks for
// new devices ten times a second); it is started and stopped on the main thread, as
// SDL wants: started by the sound that needs it, stopped once the worker has closed
// the device, through a call on the main thread (main_thread_calls.h).
#include "platform/sdl/sound_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sdl/audio_messages.h"
#include "platform/sdl/main_thread_calls.h"

namespace fenk::platform {

namespace {

constexpr double kBeepFrequency_hz = 800.0;
constexpr double kBeepDuration_ms = 250.0;
constexpr int kSampleRate_hz = 44100;
constexpr Sint16 kAmplitude = 6000;
// How long the device stays open after its queue ran dry, for the samples still in
// its own buffer to be heard.
constexpr std::chrono::milliseconds kDrainMargin{80};

class SdlSound final : public SoundBackend {
 public:
  ~SdlSound() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    dropMainThreadCalls(this);
    if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void beep() override { tone(kBeepFrequency_hz, kBeepDuration_ms); }

  // A new sound replaces the one playing, as on the PC speaker. Called on the main thread.
  void tone(double frequency_hz, double duration_ms) override {
    if (!(frequency_hz > 0) || !(duration_ms > 0)) return;
    {
      std::lock_guard lock(mutex_);
      if (failed_) return;
      if (!audioUp_) {
        quietAudioLibraries();
        audioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!audioUp_) {
          failed_ = true;  // no audio at all: the speaker stays silent from now on
          reportNoAudioDevice(SDL_GetError());
          return;
        }
      }
      request_ = {frequency_hz, duration_ms};
      hasRequest_ = true;
      try {
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        failed_ = true;  // no thread to spare: silent
        hasRequest_ = false;
        return;
      }
    }
    wake_.notify_one();
  }

 private:
  struct Request {
    double frequency_hz = 0;
    double duration_ms = 0;
  };

  bool openDevice() {
    if (device_) return true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate_hz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) return false;
    rate_hz_ = have.freq;
    return true;
  }

  void closeDevice() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  // On the main thread, once the worker has closed the device: stops the audio
  // subsystem unless a new sound has come meanwhile.
  static void stopAudioIfIdle(void* self) {
    auto& sound = *static_cast<SdlSound*>(self);
    {
      std::lock_guard lock(sound.mutex_);
      if (!sound.audioUp_ || sound.busy_ || sound.hasRequest_) return;
      sound.audioUp_ = false;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Queues a square wave and returns how long it lasts.
  std::chrono::milliseconds play(const Request& r) {
    const auto count = static_cast<std::size_t>(std::lround(r.duration_ms * rate_hz_ / 1000.0));
    std::vector<Sint16> samples(count);
    const double halfPeriod = rate_hz_ / (2.0 * r.frequency_hz);
    for (std::size_t i = 0; i < count; ++i)
      samples[i] = (static_cast<long>(static_cast<double>(i) / halfPeriod) % 2 == 0) ? kAmplitude
                                                                                     : -kAmplitude;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(count * sizeof(Sint16)));
    SDL_PauseAudioDevice(device_, 0);
    return std::chrono::milliseconds(static_cast<long>(std::ceil(r.duration_ms)));
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return hasRequest_ || stop_; });
      if (stop_) break;
      Request r = request_;
      hasRequest_ = false;
      busy_ = true;
      lock.unlock();
      const bool opened = openDevice();
      auto length = opened ? play(r) : std::chrono::milliseconds(0);
      lock.lock();
      if (!opened) {
        // No audio device: the speaker stays silent from now on, and says so once.
        failed_ = true;
        reportNoAudioDevice(SDL_GetError());
        busy_ = false;
        callOnMainThread(stopAudioIfIdle, this);
        continue;
      }
      // Until the sound has ended, or a new one replaces it.
      auto until = std::chrono::steady_clock::now() + length + kDrainMargin;
      for (;;) {
        const bool woken = wake_.wait_until(lock, until, [this] { return hasRequest_ || stop_; });
        if (woken) break;
        lock.unlock();
        const Uint32 left = SDL_GetQueuedAudioSize(device_);
        lock.lock();
        if (left == 0) break;
        until = std::chrono::steady_clock::now() +
                std::chrono::milliseconds(left * 1000 /
                                          (sizeof(Sint16) * static_cast<Uint32>(rate_hz_))) +
                kDrainMargin;
      }
      if (hasRequest_ && !stop_) continue;
      lock.unlock();
      closeDevice();
      lock.lock();
      busy_ = false;
      if (!stop_) callOnMainThread(stopAudioIfIdle, this);
    }
    lock.unlock();
    closeDevice();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
  Request request_;
  bool hasRequest_ = false;
  bool stop_ = false;
  bool failed_ = false;
  bool audioUp_ = false;  // the audio subsystem runs (started and stopped on the main thread)
  bool busy_ = false;     // the worker is making a sound, the device open
  SDL_AudioDeviceID device_ = 0;  // only the worker touches the device
  int rate_hz_ = kSampleRate_hz;
};

}  // namespace

std::unique_ptr<SoundBackend> makeSdlSound() {
  return std::make_unique<SdlSound>();
}

}  // namespace fenk::platform
