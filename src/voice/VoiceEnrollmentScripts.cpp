/*
 * Supplies the two enrollment texts, a short one and a full-length one, as strings built on first
 * use and shared afterwards. Both functions return a reference to a function-local static, so the
 * text stays valid until the program's statics are destroyed, callers need not copy it, and C++
 * makes the first call safe from several threads at once. The wording is what a speaker reads, so
 * an edit here changes what new recordings say while existing recordings keep the old words.
 */
#include "voice/VoiceProfileStore.h"

namespace tavo {

// Read aloud by the user. The short one conditions every generation, so it packs varied
// pace and intonation into three sentences; the long one covers sounds, numbers, names and
// moods for a full-length recording.
const QString& VoiceProfileStore::quickEnrollmentScript() {
    // One unbroken paragraph with no line breaks. The adjacent literals are joined by the compiler
    // with nothing between them, so the space that ends the first piece is what keeps "quickly"
    // and "with" apart. The second sentence invites a quick delivery and the third a slow one, so
    // a replacement should keep both if the sample is to hold that contrast.
    static const QString script = QStringLiteral(
        "This is my voice, recorded for my private Tavo voice model. On a bright morning, I might speak quickly "
        "with excitement. Later, I may slow down to explain a thoughtful idea.");
    return script;
}

// Not all of this text is meant to be spoken. The first line tells the reader how to record, and
// the paragraph after the blank line gives advice on clips, microphone and room. The fifteen
// passages between them are the words to read, one to a line, from "Hello" to "Thank you for
// listening." Code that shows or splits the text can rely on a single line break between passages
// and on the one blank line before the closing advice.
const QString& VoiceProfileStore::fullEnrollmentScript() {
    static const QString script = QString::fromUtf8(
        "Record the following verbatim in a quiet, non-reverberant room. Speak naturally and "
        "consistently—clear, but not exaggerated—and leave a brief pause between paragraphs.\n"
        "Hello, and thank you for taking a few minutes with me. I am reading this passage so that Tavo can "
        "learn the sound of my own voice and speak with it later, only on this computer. I will keep a "
        "comfortable, steady pace, the way I would talk to a friend across the kitchen table. If I stumble on"
        " a word, I'll simply carry on—just as I would in conversation.\n"
        "The lake is still this morning, and a thin mist rests above the reeds. A heron waits near the shore "
        "without moving. I like to remember three short sayings on days like this: slow is smooth, and smooth"
        " is fast. Measure twice, cut once. A quiet mind hears more than a busy one. The water doesn't "
        "hurry—and neither will I.\n"
        "Before the weekend I need to buy bread, green apples, oat milk, two lemons, a jar of honey and a bag"
        " of rice. Maria is bringing the salad, Joaquim will pick up the plates, and Priya promised to find "
        "the folding chairs. Oliver asked if Zoe could borrow the blue jacket. Yes, of course. Thank you, "
        "Kwame. Don't forget the candles—Grace's birthday is on Sunday.\n"
        "Six slippery snails slid slowly seaward. Fresh fried fish, freshly fried. The sixth sheikh's sixth "
        "sheep is sick. Which witch wished which wicked wish? Why would anyone whistle while the whole world "
        "waits? Where were you when the white whale went west, and what was the weather like when it "
        "happened? Whoops—wrong way!\n"
        "Softly now: everything is going to be fine. With confidence: I know exactly what we need to do next."
        " Thoughtfully: perhaps there is another way to look at this problem. Surprised: wait, you finished "
        "the whole project already? Firmly: no, we will not leave until the last box is packed and labelled. "
        "Gently—the baby's finally asleep.\n"
        "Could we meet a little earlier tomorrow? Would half past nine work for you, or is that too soon? Did"
        " you get my message about the room? Is the projector still broken, or has someone fixed it? The "
        "appointment on Thursday has moved to Friday afternoon, so please update your calendar. Shouldn't we "
        "tell Hannah—or is it too early?\n"
        "When we speak naturally, we lean on the words that matter and let the small ones fall away. Nobody "
        "reads a sentence with the same weight on every syllable. I want this recording to sound like me on "
        "an ordinary day, not like a news reader, so I will stress what I mean and relax everything else. "
        "Emphasis isn't decoration—it's meaning.\n"
        "The train leaves at 7:45 in the morning on Tuesday, the 14th of March, 2028. Your booking reference "
        "is QX-4827-B. Yesterday it was 18 degrees Celsius, which is about 64 degrees Fahrenheit. The jacket "
        "costs $129.99, with a 15% discount today. Call extension 3042, write to help@example.com, and "
        "remember the parcel weighs 2.5 kilograms. Tuesday—not Wednesday.\n"
        "Dr. Amara Lindqvist met Mr. Tomasz Brennan at 10 a.m. to review the notes. They discussed the "
        "guidelines from the WHO, a report by NASA, and a short paper from the EU. Later they flew from JFK "
        "to São Paulo, changed planes in the UK on the way back, and sent a summary to the team at UNESCO. "
        "Then they wrote to Chloë and Björn.\n"
        "The rain started slowly, a few drops at a time. Then, all at once, it poured, and everyone ran for "
        "the bus shelter. We waited. And waited. Finally the clouds broke apart, the sun came out, and the "
        "street shone like glass. We laughed, picked up our bags, and walked home without hurrying at all. It"
        " wasn't a grand adventure—just a wet afternoon we'd remember.\n"
        "Hot and cold, early and late, loud and quiet, simple and complicated. She said, “I will be there in "
        "five minutes.” He answered, “Take your time; we are not going anywhere.” And the little boy beside "
        "them asked, “Can we have pancakes for dinner tonight?” Nobody could think of a reason to say no.\n"
        "Some days go wrong from the very first minute. The alarm does not ring, the coffee spills, and the "
        "printer jams before a meeting. On those days I try to breathe, fix one thing at a time, and remember"
        " that most problems look smaller after lunch. By evening, the bad morning is usually just a funny "
        "story. It's never as bad as it seems—not even at eight o'clock.\n"
        "A good day is often made of small things: warm socks, a letter from an old friend, the smell of "
        "bread in the oven, a song I had forgotten I loved. I notice them more when I slow down. Today I am "
        "grateful for a clear sky, a kind word from a neighbour, and a quiet hour to read a good book. Little"
        " things—they're what I'll remember.\n"
        "The goal of this recording is simple. I would like the voice that Tavo creates to be recognisable as"
        " mine, with my rhythm, my pauses and my way of finishing a thought. It doesn't need to be perfect. "
        "It needs to be honest, clear and consistent, so that anyone who knows me would say, yes, that sounds"
        " like them. That's all—really.\n"
        "That is the end of the passage. I read every word as it was written, at a natural pace, in the same "
        "place and with the same microphone from start to finish. I hope the result sounds warm, clear and "
        "familiar. Thank you for listening.\n"
        "\n"
        "For best results, capture 10–20 minutes across several clips, not one giant recording. Keep the "
        "microphone position, room, gain, and vocal style unchanged; avoid music, noise reduction, reverb, "
        "and improvised words that differ from the transcript. A clean, perfectly matched transcript is "
        "usually more valuable than a dramatic performance.");
    // The passages differ in what they exercise, so one cut for length takes its material with it:
    // repeated s, f and w sounds in the snails passage, named moods in "Softly now", questions in
    // "Could we meet", times, prices and codes in the train passage, and titles, abbreviations and
    // accented names in the one after it.
    return script;
}

} // namespace tavo
