#pragma once

// Text spoken by espeak-ng into a sound file, for a notice a rule rings as it rings music
// ("距离上课还有五分钟"). The file is named by a digest of what it says and how, so the same
// notice is made once and found again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ringvale {

enum class SpeechVoice { Mandarin, English };

struct SpeechRequest {
    std::string text; // UTF-8
    SpeechVoice voice = SpeechVoice::Mandarin;
    int wordsPerMinute = kDefaultWordsPerMinute;

    static constexpr int kDefaultWordsPerMinute = 150;
};

inline constexpr int kSlowestWordsPerMinute = 80;
inline constexpr int kFastestWordsPerMinute = 300;
// The longest text spoken: a notice, not a book (about two minutes of speech).
inline constexpr std::size_t kLongestSpokenText = 1000;

// "zh" or "en", as the command line and the console name a voice; nullopt-like false for others.
bool parseSpeechVoice(std::string_view name, SpeechVoice& voice);
const char* speechVoiceName(SpeechVoice voice);

struct SpokenSound {
    std::vector<std::int16_t> samples; // mono
    int sampleRate = 0;
    std::string error; // why nothing was made (English); empty when it was
};

// Speaks the text. Thread-safe: one text is spoken at a time in the process (espeak-ng keeps
// one state), the rest wait. Refused: an empty or over-long text, one that is not UTF-8, a speed
// outside kSlowestWordsPerMinute … kFastestWordsPerMinute.
SpokenSound speak(const SpeechRequest& request);

// The file name a request's sound is kept under: "语音-" and 16 hex digits of a digest of its
// text, voice and speed, ".wav".
std::string spokenFileName(const SpeechRequest& request);

// A 16-bit mono PCM WAV file of the sound; false when it could not be written (nothing is left
// half-written: it is written beside and renamed).
bool writeWaveFile(const std::filesystem::path& file, const SpokenSound& sound);

} // namespace ringvale
