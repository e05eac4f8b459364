#include "media/speechsynth.h"

#include "core/codepage.h"
#include "core/filestore.h"

#include <espeak-ng/speak_lib.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <algorithm>
#include <memory>
#include <mutex>

namespace ringvale {

namespace {

constexpr int kShaBits = 256;
constexpr std::size_t kNameDigits = 16;
// Speech is made in pieces of this many milliseconds, each handed to the callback.
constexpr int kBufferMs = 200;

// espeak-ng keeps one state for the whole process: it is set up once and used by one caller at
// a time.
std::mutex& speechLock() {
    static std::mutex lock;
    return lock;
}

int synthesised(short* wave, int count, espeak_EVENT* events) {
    if (wave && count > 0 && events && events->user_data) {
        auto* samples = static_cast<std::vector<std::int16_t>*>(events->user_data);
        samples->insert(samples->end(), wave, wave + count);
    }
    return 0;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char* espeakVoice(SpeechVoice voice) {
    return voice == SpeechVoice::Mandarin ? "cmn" : "en";
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

bool parseSpeechVoice(std::string_view name, SpeechVoice& voice) {
    if (name == "zh")
        voice = SpeechVoice::Mandarin;
    else if (name == "en")
        voice = SpeechVoice::English;
    else
        return false;
    return true;
}

const char* speechVoiceName(SpeechVoice voice) {
    return voice == SpeechVoice::Mandarin ? "zh" : "en";
}

SpokenSound speak(const SpeechRequest& request) {
    SpokenSound sound;
    if (request.text.find_first_not_of(" \t\r\n") == std::string::npos)
        sound.error = "there is nothing to say";
    else if (request.text.size() > kLongestSpokenText)
        sound.error = "the text is longer than " + std::to_string(kLongestSpokenText) + " bytes";
    else if (!(isAscii(request.text) || looksLikeUtf8(request.text)) ||
             request.text.find('\0') != std::string::npos)
        sound.error = "the text is not UTF-8";
    else if (request.wordsPerMinute < kSlowestWordsPerMinute ||
             request.wordsPerMinute > kFastestWordsPerMinute)
        sound.error = "the speed must be " + std::to_string(kSlowestWordsPerMinute) + " to " +
                      std::to_string(kFastestWordsPerMinute) + " words a minute";
    if (!sound.error.empty())
        return sound;

    const std::lock_guard lock(speechLock());
    static const int sampleRate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (sampleRate <= 0) {
        sound.error = "the speech synthesiser (espeak-ng) could not start: its data is missing";
        return sound;
    }
    espeak_SetSynthCallback(synthesised);
    if (espeak_SetVoiceByName(espeakVoice(request.voice)) != EE_OK) {
        sound.error = std::string("the voice ") + speechVoiceName(request.voice) + " is not installed";
        return sound;
    }
    espeak_SetParameter(espeakRATE, request.wordsPerMinute, 0);
    const espeak_ERROR result = espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER,
                                             0, espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, &sound.samples);
    if (result != EE_OK || sound.samples.empty()) {
        sound.samples.clear();
        sound.error = "the speech synthesiser made no sound of the text";
        return sound;
    }
    sound.sampleRate = sampleRate;
    return sound;
}

std::string spokenFileName(const SpeechRequest& request) {
    const std::string what = std::string(speechVoiceName(request.voice)) + "\n" +
                             std::to_string(request.wordsPerMinute) + "\n" + request.text;
    std::unique_ptr<AVSHA, decltype(&av_free)> sha(av_sha_alloc(), &av_free);
    std::uint8_t digest[kShaBits / 8] = {};
    if (sha) {
        av_sha_init(sha.get(), kShaBits);
        av_sha_update(sha.get(), reinterpret_cast<const std::uint8_t*>(what.data()), what.size());
        av_sha_final(sha.get(), digest);
    }
    static const char* const kHex = "0123456789abcdef";
    std::string name = "语音-";
    for (std::size_t i = 0; i < kNameDigits / 2; ++i) {
        name.push_back(kHex[digest[i] >> 4]);
        name.push_back(kHex[digest[i] & 0xf]);
    }
    return name + ".wav";
}

bool writeWaveFile(const std::filesystem::path& file, const SpokenSound& sound) {
    constexpr int kChannels = 1;
    constexpr int kBytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * kBytesPerSample);
    std::string bytes = "RIFF";
    putLittleEndian(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2); // PCM
    putLittleEndian(bytes, kChannels, 2);
    putLittleEndian(bytes, static_cast<std::uint32_t>(sound.sampleRate), 4);
    putLittleEndian(bytes, static_cast<std::uint32_t>(sound.sampleRate * kChannels * kBytesPerSample), 4);
    putLittleEndian(bytes, kChannels * kBytesPerSample, 2);
    putLittleEndian(bytes, 8 * kBytesPerSample, 2);
    bytes += "data";
    putLittleEndian(bytes, dataBytes, 4);
    for (const std::int16_t sample : sound.samples)
        putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    return writeFileAtomic(file, bytes);
}

} // namespace ringvale
