// Text spoken into a sound file: Mandarin and English are heard, a file a player reads holds
// them, each request has a name of its own, and what cannot be said is refused with a reason.

#include "media/audiodecoder.h"
#include "media/speechsynth.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace ringvale;
using ringvale::testing::TempDir;

namespace {

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

TEST(Speech, MandarinAndEnglishAreSpokenIntoAFileAPlayerReads) {
    const TempDir dir;
    for (const auto& [text, voice] : {std::pair{"请各班班主任到会议室", SpeechVoice::Mandarin},
                                      std::pair{"Five minutes to the bell", SpeechVoice::English}}) {
        const SpokenSound sound = speak({text, voice});
        ASSERT_EQ(sound.error, "") << text;
        const double seconds = static_cast<double>(sound.samples.size()) / sound.sampleRate;
        EXPECT_GT(seconds, 0.8) << text;
        EXPECT_LT(seconds, 10.0) << text;
        EXPECT_GT(peakOf(sound.samples), 3000) << text << " is silent";

        const auto file = dir.path() / std::filesystem::u8path(spokenFileName({text, voice}));
        ASSERT_TRUE(writeWaveFile(file, sound));
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(file, {sound.sampleRate, 1})) << decoder.error();
        std::vector<std::int16_t> decoded, all;
        while (decoder.decode(decoded) > 0)
            all.insert(all.end(), decoded.begin(), decoded.end());
        EXPECT_EQ(all, sound.samples) << text;
    }
}

TEST(Speech, EachTextVoiceAndSpeedHasANameOfItsOwn) {
    const SpeechRequest requests[] = {
        {"距离上课还有五分钟"},
        {"距离上课还有五分钟", SpeechVoice::English},
        {"距离上课还有五分钟", SpeechVoice::Mandarin, 120},
        {"距离上课还有四分钟"},
    };
    std::set<std::string> names;
    for (const SpeechRequest& request : requests) {
        const std::string name = spokenFileName(request);
        EXPECT_TRUE(name.starts_with("语音-") && name.ends_with(".wav")) << name;
        names.insert(name);
        EXPECT_EQ(spokenFileName(request), name) << "the same request named otherwise";
    }
    EXPECT_EQ(names.size(), std::size(requests));
}

TEST(Speech, WhatCannotBeSaidIsRefusedWithAReason) {
    const SpeechRequest refused[] = {
        {""},
        {" \r\n"},
        {std::string(kLongestSpokenText + 1, 'a')},
        {"\xc7\xeb\xb8\xf7"}, // GBK, not UTF-8
        {"hello", SpeechVoice::English, kSlowestWordsPerMinute - 1},
        {"hello", SpeechVoice::English, kFastestWordsPerMinute + 1},
    };
    for (const SpeechRequest& request : refused) {
        const SpokenSound sound = speak(request);
        EXPECT_NE(sound.error, "") << request.text;
        EXPECT_TRUE(sound.samples.empty()) << request.text;
    }
}

} // namespace
