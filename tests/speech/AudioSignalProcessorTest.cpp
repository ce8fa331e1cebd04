/*
 * Checks how softSpeech amplifies a take before transcription, while the other profiles tested
 * return it unchanged. One test passes the profile and compares each sample with a table of gains;
 * the other stores it in a scratch settings file and calls without a profile, so the stored one
 * applies. The expected boost is 0.72 divided by the take's peak, capped at 4.
 */
#include "speech/AudioSignalProcessor.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (const float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST(AudioSignalProcessorTest, SoftSpeechGainOnlyForSoftButAudibleTakes) {
    struct Case {
        float peak;
        float gain; // 1: unchanged
    };
    // A peak of 0.2 gets 0.72 / 0.2 = 3.6; a peak of 0.1 would need 7.2 and gets the cap of 4. The
    // near-silent 0.0005 and 0.001 and the louder 0.35 and 0.9 keep their level.
    const Case cases[] = {{0.2f, 3.6f},   {0.1f, 4.0f},  {0.3f, 2.4f}, {0.0005f, 1.0f},
                          {0.001f, 1.0f}, {0.35f, 1.0f}, {0.9f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        // The loudest sample is negative, so a peak measured without dropping the sign would come
        // out as c.peak / 2.
        const std::vector<float> take = {0.0f, c.peak / 2, -c.peak, c.peak / 4};
        const std::vector<float> out =
            AudioSignalProcessor::prepareForFinalTranscription(take, SpeechProfile::softSpeech);
        ASSERT_EQ(out.size(), take.size());
        for (std::size_t i = 0; i < take.size(); ++i)
            EXPECT_NEAR(out[i], take[i] * c.gain, 1e-5f);
        if (c.gain != 1.0f) {
            EXPECT_LE(peakOf(out), 0.72f + 1e-6f);
        }
    }
    EXPECT_TRUE(AudioSignalProcessor::prepareForFinalTranscription({}, SpeechProfile::softSpeech).empty());
    const std::vector<float> soft = {0.1f, -0.2f};
    for (const SpeechProfile profile :
         {SpeechProfile::standard, SpeechProfile::verbatim, SpeechProfile::disfluencyAssist}) {
        EXPECT_EQ(AudioSignalProcessor::prepareForFinalTranscription(soft, profile), soft);
    }
}

TEST(AudioSignalProcessorTest, FollowsTheSpeechProfileSetting) {
    UserDefaults::useFile(test::makeScratchDir(QStringLiteral("defaults")) + QStringLiteral("/Tavo.conf"));
    const std::vector<float> take = {0.2f, -0.1f};
    EXPECT_EQ(AudioSignalProcessor::prepareForFinalTranscription(take), take);
    Settings::setSpeechProfile(SpeechProfile::softSpeech);
    EXPECT_NEAR(AudioSignalProcessor::prepareForFinalTranscription(take)[0], 0.72f, 1e-6f);
    // Written past the typed setter: a spelling with a capital S is not taken for softSpeech, and
    // the take comes back unchanged.
    UserDefaults::standard().set(SettingsKey::speechProfile, QStringLiteral("SoftSpeech"));
    EXPECT_EQ(AudioSignalProcessor::prepareForFinalTranscription(take), take);
}

} // namespace
} // namespace tavo
