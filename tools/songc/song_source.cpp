// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songc/song_source.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace songc {

// Turns the text of a song into voices whose notes carry tick positions, adding a diagnostic for
// what it cannot accept and then reading on. parseSong feeds the source lines through tokenize to
// one Parser, which remembers the patterns and which voice or pattern a following line of bars
// belongs to. Bars flow from parseBars through playSegment to playBar, which makes events and
// moves the voice's clock. Notes are placed as they are read, so the tick settings must come
// before patterns and voices. finish runs last: it compares the voices' lengths and sets the
// length of the song.
uint32_t SongSource::ticksOfBar(uint32_t bar) const {
    const auto found = longBars.find(bar);
    return found == longBars.end() ? barTicks : found->second;
}

// Adds up the bars before this one, because single bars may have their own length. Bar 1 begins at
// 0; with bars of 160 ticks, bar 9 begins at 8 * 160 = 1280.
uint32_t SongSource::barStart(uint32_t bar) const {
    uint32_t tick = 0;
    for (uint32_t b = 1; b < bar; ++b) {
        tick += ticksOfBar(b);
    }
    return tick;
}

// Reads a capital letter, an optional # or b, and exactly one octave digit. Bb3 gives 11 - 1 + (3
// + 1) * 12 = 58. The accidental may cross the octave: Cb4 is 59, one below C4.
int noteNumber(const std::string& text) {
    static constexpr int LETTER_SEMITONES[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') {
        return -1;
    }
    int semitone = LETTER_SEMITONES[text[0] - 'A'];
    std::size_t at = 1;
    if (text[at] == '#') {
        ++semitone;
        ++at;
    } else if (text[at] == 'b') {
        --semitone;
        ++at;
    }
    // The digit must be the last character, which refuses both C# (no octave) and C44 (two
    // digits). The length is tested first, so the digit test looks at a character that is there.
    if (at + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
        return -1;
    }
    return (text[at] - '0' + 1) * 12 + semitone;
}

// Spells black keys as sharps, so 58 comes back as A#3 even if the source said Bb3. The number
// must not be negative, since its remainder picks the name.
std::string noteName(int number) {
    static const char* const NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(NAMES[number % 12]) + std::to_string(number / 12 - 1);
}

namespace {

// One bar of a pattern, kept as unread tokens. They are read when a voice plays the pattern, and
// the line lets a message point at the pattern's own text.
struct PatternBar {
    std::vector<std::string> tokens;
    int line;
};

struct Pattern {
    std::vector<PatternBar> bars;
    int line;
};

// Takes the whole text as a number up to FFFFFFh (16,777,215) and leaves value alone on failure.
// The cap also catches overflow, where strtoul returns its largest value.
bool parseNumber(const std::string& text, uint32_t& value, int base = 10) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, base);
    // strtoul stops at the first character it cannot use, so anything left over means this is no
    // number. It would also accept a sign and wrap a negative number round, hence the test of the
    // first character.
    if (*end != '\0' || parsed > 0xFFFFFF || text[0] == '-' || text[0] == '+') {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

// The first character must be a lower-case letter, which keeps names apart from notes (capitals)
// and tick counts (digits). Later ones may be letters of either case, digits or '_'. A '*' is
// refused, so NAME*N can be split at the star.
bool isName(const std::string& text) {
    if (text.empty() || !std::islower(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Durations and the rest, hold and key-off marks are not names of voices or patterns.
bool isReserved(const std::string& text) {
    return text == "w" || text == "h" || text == "q" || text == "e" || text == "s" || text == "r" ||
           text == "x";
}

std::vector<std::string> tokenize(const std::string& line) {
    // A comment starts with a '#' that begins a word; C#4 is a note.
    std::string text = line;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '#' &&
            (at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])))) {
            text.resize(at);
            break;
        }
    }
    std::string spaced;
    for (char c : text) {
        // Bar lines become words of their own even when written tight: "q C4|D4" gives q, C4, |
        // and D4.
        if (c == '|') {
            spaced += " | ";
        } else {
            spaced += c;
        }
    }
    std::istringstream in(spaced);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) {
        tokens.push_back(token);
    }
    return tokens;
}

// Reads the song one line at a time, writing straight into the SongSource and the diagnostics it
// was given, so both must outlive it. Call parseLine for the lines in order, then finish once.
class Parser {
  public:
    Parser(SongSource& song, std::vector<Diagnostic>& diagnostics)
        : song_(song), diagnostics_(diagnostics) {}

    void parseLine(const std::vector<std::string>& tokens, int line);
    void finish(int lastLine);

  private:
    void error(int line, const std::string& message) { diagnostics_.push_back({line, message}); }

    void parseInstrument(const std::vector<std::string>& tokens, int line);
    void parseVoice(const std::vector<std::string>& tokens, int line);
    void parseSection(const std::vector<std::string>& tokens, int line);
    void parseLongBar(const std::vector<std::string>& tokens, int line);
    bool parseTicks(const std::vector<std::string>& tokens, uint32_t& value, int line);
    // Splits tokens[from...] into bars and hands them to the current voice or pattern.
    void parseBars(const std::vector<std::string>& tokens, std::size_t from, int line);
    // Points into patterns_. A std::map does not move its entries when others are added, so the
    // pointer holds while the segment is played.
    struct PatternUse {
        const Pattern* pattern;
        uint32_t times;
    };
    // True when segment names only patterns; their uses go to uses.
    bool patternUses(const std::vector<std::string>& segment, std::vector<PatternUse>* uses) const;
    void playSegment(const std::vector<std::string>& segment, int line);
    void playBar(Voice& voice, const std::vector<std::string>& tokens, int line);
    bool duration(const std::string& token, uint32_t& ticks) const;
    Voice* findVoice(const std::string& name);

    SongSource& song_;
    std::vector<Diagnostic>& diagnostics_;
    std::map<std::string, Pattern> patterns_;
    // Where continuation lines go: a voice (by index) or a pattern (by name).
    int currentVoice_ = -1;
    // Empty when no pattern is open. parseLine clears this and currentVoice_ before it sets either
    // one, so a line of bars has at most one place to go.
    std::string currentPattern_;
};

// A bare number is a length in ticks; a letter counts sixteenths, and a dot adds half again. With
// 10 ticks to the sixteenth, q is 40 and q. is 40 + 20 = 60. False means the token is something
// else, which is no error here.
bool Parser::duration(const std::string& token, uint32_t& ticks) const {
    static const std::map<char, uint32_t> SIXTEENTHS = {
        {'s', 1}, {'e', 2}, {'q', 4}, {'h', 8}, {'w', 16}};
    uint32_t number = 0;
    if (parseNumber(token, number)) {
        ticks = number;
        return true;
    }
    if (token.size() > 2 || SIXTEENTHS.count(token[0]) == 0) {
        return false;
    }
    if (token.size() == 2 && token[1] != '.') {
        return false;
    }
    ticks = SIXTEENTHS.at(token[0]) * song_.sixteenthTicks;
    if (token.size() == 2) {
        ticks += ticks / 2;
    }
    return true;
}

// The pointer goes into song_.voices and is good until another voice is added, since the vector
// may then move. parseLine turns it into an index for that reason.
Voice* Parser::findVoice(const std::string& name) {
    for (Voice& voice : song_.voices) {
        if (voice.name == name) {
            return &voice;
        }
    }
    return nullptr;
}

bool Parser::parseTicks(const std::vector<std::string>& tokens, uint32_t& value, int line) {
    if (tokens.size() != 2 || !parseNumber(tokens[1], value) || value == 0) {
        error(line, "'" + tokens[0] + "' takes one number of ticks, more than 0");
        return false;
    }
    // Events already placed keep the ticks they were given, so a new value after the first voice
    // would leave the song in two different measures.
    if (!song_.voices.empty()) {
        error(line, "'" + tokens[0] + "' must come before the first voice");
        return false;
    }
    return true;
}

void Parser::parseInstrument(const std::vector<std::string>& tokens, int line) {
    // instrument N program P followed by the record's 11 bytes in hexadecimal
    uint32_t number = 0;
    uint32_t program = 0;
    // Four words come before the record (instrument, N, program, P), and 4 + 11 bytes makes 15.
    // The count is checked first so that the indexing below stays inside tokens.
    if (tokens.size() != 15 || !parseNumber(tokens[1], number) || tokens[2] != "program" ||
        !parseNumber(tokens[3], program)) {
        error(line, "an instrument reads: instrument N program P and its 11 record bytes in hex");
        return;
    }
    if (number < 1 || number > SONG_INSTRUMENTS) {
        error(line, "instrument numbers run from 1 to " + std::to_string(SONG_INSTRUMENTS));
        return;
    }
    if (program > 127) {
        error(line, "MIDI programs run from 0 to 127");
        return;
    }
    // The bytes are gathered here first, so a bad one further along leaves the table entry as it
    // was.
    uint8_t record[sizeof(Instrument)];
    for (std::size_t i = 0; i < sizeof(Instrument); ++i) {
        uint32_t byte = 0;
        if (tokens[4 + i].size() != 2 || !parseNumber(tokens[4 + i], byte, 16)) {
            error(line, "instrument byte '" + tokens[4 + i] + "' is not two hex digits");
            return;
        }
        record[i] = static_cast<uint8_t>(byte);
    }
    const std::size_t entry = number - 1;
    // Source lines count from 1, so 0 can mean that the entry is still free. finish uses the same
    // mark to find instruments that were not given.
    if (song_.instrumentLines[entry] != 0) {
        error(line, "instrument " + std::to_string(number) + " is already given at line " +
                        std::to_string(song_.instrumentLines[entry]));
        return;
    }
    Instrument& instrument = song_.instruments[entry];
    // The bytes fill the fields in the order Instrument declares them; reordering or adding a
    // field there changes what each source byte means.
    instrument = Instrument{record[0], record[1], record[2], record[3], record[4], record[5],
                            record[6], record[7], record[8], record[9], record[10]};
    song_.programs[entry] = static_cast<uint8_t>(program);
    song_.instrumentLines[entry] = line;
}

void Parser::parseVoice(const std::vector<std::string>& tokens, int line) {
    // voice NAME track T channel C [instrument N]
    uint32_t track = 0;
    uint32_t channel = 0;
    uint32_t instrument = 0;
    // The size is tested before any word is looked at. Without the last two words instrument stays
    // 0, the same as writing instrument 0.
    const bool shaped =
        (tokens.size() == 6 || tokens.size() == 8) && tokens[2] == "track" &&
        parseNumber(tokens[3], track) && tokens[4] == "channel" &&
        parseNumber(tokens[5], channel) &&
        (tokens.size() == 6 || (tokens[6] == "instrument" && parseNumber(tokens[7], instrument)));
    if (!shaped) {
        error(line, "a voice reads: voice NAME track T channel C, then optionally instrument N");
        return;
    }
    if (!isName(tokens[1]) || isReserved(tokens[1])) {
        error(line, "'" + tokens[1] +
                        "' cannot name a voice: lower-case letters and digits, not w h q e s r x");
        return;
    }
    // Voices and patterns share one set of names, so a name at the head of a line or inside a
    // segment can mean one thing only.
    if (findVoice(tokens[1]) || patterns_.count(tokens[1])) {
        error(line, "the name '" + tokens[1] + "' is taken");
        return;
    }
    if (track >= SONG_TRACKS) {
        error(line, "tracks run from 0 to " + std::to_string(SONG_TRACKS - 1));
        return;
    }
    if (channel > 8) {
        error(line, "channels run from 0 to 8");
        return;
    }
    if (instrument > SONG_INSTRUMENTS) {
        error(line, "instrument " + std::to_string(instrument) + " is not in the table (1 to " +
                        std::to_string(SONG_INSTRUMENTS) + ")");
        return;
    }
    // A channel belongs to one voice, which with channels 0 to 8 allows at most nine voices.
    for (const Voice& other : song_.voices) {
        if (other.channel == channel) {
            error(line, "channel " + std::to_string(channel) + " already belongs to voice " +
                            other.name + " (line " + std::to_string(other.line) + ")");
            return;
        }
    }
    // Bars are measured against these two values as soon as they are read, so a voice is not
    // accepted before both are given.
    if (song_.barTicks == 0 || song_.sixteenthTicks == 0) {
        error(line, "'sixteenth' and 'meter' must come before the first voice");
        return;
    }
    Voice voice;
    voice.name = tokens[1];
    voice.line = line;
    voice.track = static_cast<uint8_t>(track);
    voice.channel = static_cast<uint8_t>(channel);
    voice.instrument = static_cast<uint8_t>(instrument);
    song_.voices.push_back(voice);
}

void Parser::parseSection(const std::vector<std::string>& tokens, int line) {
    // section NAME bar N: every voice has played exactly the bars before N
    uint32_t bar = 0;
    if (tokens.size() != 4 || tokens[2] != "bar" || !parseNumber(tokens[3], bar) || bar == 0) {
        error(line, "a section reads: section NAME bar N");
        return;
    }
    for (const Voice& voice : song_.voices) {
        // barsDone counts finished bars, so the next one to play is barsDone + 1: after 8 bars a
        // voice stands at bar 9. The loop goes on after a mismatch to name every voice that is out
        // of step.
        if (voice.barsDone + 1 != bar) {
            error(line, "section " + tokens[1] + " begins at bar " + std::to_string(bar) +
                            ", but voice " + voice.name + " is at bar " +
                            std::to_string(voice.barsDone + 1));
        }
    }
}

void Parser::parseLongBar(const std::vector<std::string>& tokens, int line) {
    // bar N lasts T
    uint32_t bar = 0;
    uint32_t ticks = 0;
    if (tokens.size() != 4 || !parseNumber(tokens[1], bar) || bar == 0 || tokens[2] != "lasts" ||
        !parseNumber(tokens[3], ticks) || ticks == 0) {
        error(line, "a bar of its own length reads: bar N lasts T");
        return;
    }
    if (!song_.voices.empty()) {
        error(line, "'bar' must come before the first voice");
        return;
    }
    // Giving the same bar again replaces its length. A bar beyond the end of the song can't be
    // seen yet; finish reports it.
    song_.longBars[bar] = ticks;
}

// Plays one bar from the voice's present tick. A duration stays in force for the notes after it
// until the next duration, but not past the bar line, because current starts again at 0.
void Parser::playBar(Voice& voice, const std::vector<std::string>& tokens, int line) {
    const uint32_t bar = voice.barsDone + 1;
    const uint32_t start = voice.ticks;
    uint32_t current = 0;
    for (const std::string& token : tokens) {
        uint32_t ticks = 0;
        if (duration(token, ticks)) {
            current = ticks;
            continue;
        }
        // A trailing ~ rolls the note: struck again every sixteenth while it lasts.
        const bool roll = token.size() > 1 && token.back() == '~';
        const int note = noteNumber(roll ? token.substr(0, token.size() - 1) : token);
        // Both r and - let time pass without adding an event, so neither sends a key-off; x is the
        // mark that does.
        const bool rest = token == "r" || token == "-";
        if (note < 0 && !rest && token != "x") {
            error(line, "'" + token + "' is neither a note, a roll, a duration, r, - nor x");
            // The unreadable token adds no time, so the same bar may also be reported as too
            // short.
            continue;
        }
        // Catches a bar that starts with a note and also a written duration of 0.
        if (current == 0) {
            error(line, "bar " + std::to_string(bar) + " of voice " + voice.name +
                            ": every bar begins with a duration (s e q h w, a dot, or ticks)");
            return;
        }
        if (roll && current % song_.sixteenthTicks != 0) {
            error(line, "a roll lasts whole sixteenths; " + token + " lasts " +
                            std::to_string(current) + " ticks");
        }
        // A roll of 40 ticks with 10 to the sixteenth strikes 40 / 10 = 4 times, at 0, 10, 20 and
        // 30 ticks from the note's start.
        const uint32_t strikes = roll ? current / song_.sixteenthTicks : 1;
        for (uint32_t i = 0; i < strikes && !rest; ++i) {
            // With rests ruled out by the loop, a negative note here means x, which is stored as a
            // key-off with note 0.
            voice.events.push_back({voice.ticks + i * song_.sixteenthTicks, note < 0,
                                    static_cast<uint8_t>(note < 0 ? 0 : note), line});
        }
        voice.ticks += current;
    }
    const uint32_t lasted = voice.ticks - start;
    if (lasted != song_.ticksOfBar(bar)) {
        error(line, "bar " + std::to_string(bar) + " of voice " + voice.name + " lasts " +
                        std::to_string(lasted) + " ticks, not " +
                        std::to_string(song_.ticksOfBar(bar)));
        // Puts the voice where the bar should have ended, so one wrong bar does not shift the
        // later ones. A bar from tick 1280 that lasts 140 instead of 160 ends at 1420; the next
        // still begins at 1440.
        voice.ticks = start + song_.ticksOfBar(bar);
    }
    voice.barsDone = bar;
    voice.lastLine = line;
}

void Parser::playSegment(const std::vector<std::string>& segment, int line) {
    // The '|' that opens a line closes an empty segment, which must not count as a bar.
    if (segment.empty()) {
        return;
    }
    // An open pattern stores the bar without reading it. Mistakes in it therefore show up when a
    // voice plays it, and pattern names inside a pattern are not expanded.
    if (!currentPattern_.empty()) {
        patterns_[currentPattern_].bars.push_back({segment, line});
        return;
    }
    Voice& voice = song_.voices[static_cast<std::size_t>(currentVoice_)];
    std::vector<PatternUse> uses;
    if (!patternUses(segment, &uses)) {
        playBar(voice, segment, line);
        return;
    }
    for (const PatternUse& use : uses) {
        for (uint32_t i = 0; i < use.times; ++i) {
            for (const PatternBar& bar : use.pattern->bars) {
                playBar(voice, bar.tokens, bar.line);
            }
        }
    }
    // playBar has just set lastLine to a line of the pattern. Setting it again makes later
    // messages point at the voice's own line.
    voice.lastLine = line;
}

// Tells whether every word names a known pattern, and lists them if uses is given. For rest*8 the
// part before the star is looked up and times becomes 8. When it returns false, uses may hold the
// words before the one that failed, so the list must be ignored.
bool Parser::patternUses(const std::vector<std::string>& segment,
                         std::vector<PatternUse>* uses) const {
    // A segment of pattern names (each optionally *N) stands for their bars.
    for (const std::string& token : segment) {
        const std::size_t star = token.find('*');
        uint32_t times = 1;
        const auto found = patterns_.find(token.substr(0, star));
        if (found == patterns_.end() ||
            (star != std::string::npos &&
             (!parseNumber(token.substr(star + 1), times) || times == 0))) {
            return false;
        }
        if (uses) {
            uses->push_back({&found->second, times});
        }
    }
    return !segment.empty();
}

void Parser::parseBars(const std::vector<std::string>& tokens, std::size_t from, int line) {
    std::vector<std::string> segment;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i] == "|") {
            playSegment(segment, line);
            segment.clear();
        } else {
            segment.push_back(tokens[i]);
        }
    }
    // Pattern names may stand outside bar lines; notes may not.
    if (!segment.empty() && (!currentPattern_.empty() || !patternUses(segment, nullptr))) {
        error(line, "bars are closed with '|'");
    } else {
        playSegment(segment, line);
    }
}

void Parser::parseLine(const std::vector<std::string>& tokens, int line) {
    if (tokens.empty()) {
        return;
    }
    const std::string& head = tokens[0];
    // A line that starts with a bar line carries on the voice or pattern above it. Blank and
    // comment lines have returned already and do not break the connection.
    if (head == "|") {
        if (currentVoice_ < 0 && currentPattern_.empty()) {
            error(line, "a line of bars needs a voice or pattern before it");
            return;
        }
        parseBars(tokens, 0, line);
        return;
    }
    // Any other line ends the continuation. A voice declaration does not open its voice for bars;
    // a line starting with the voice's name does.
    currentVoice_ = -1;
    currentPattern_.clear();
    if (head == "instrument") {
        parseInstrument(tokens, line);
    } else if (head == "sixteenth") {
        parseTicks(tokens, song_.sixteenthTicks, line);
    } else if (head == "meter") {
        parseTicks(tokens, song_.barTicks, line);
    } else if (head == "bar") {
        parseLongBar(tokens, line);
    } else if (head == "voice") {
        parseVoice(tokens, line);
    } else if (head == "section") {
        parseSection(tokens, line);
    } else if (head == "pattern") {
        if (tokens.size() < 2 || !isName(tokens[1]) || isReserved(tokens[1]) ||
            findVoice(tokens[1]) || patterns_.count(tokens[1])) {
            error(line, "a pattern needs a new lower-case name: pattern NAME | bars |");
            return;
        }
        if (song_.barTicks == 0 || song_.sixteenthTicks == 0) {
            error(line, "'sixteenth' and 'meter' must come before the first pattern");
            return;
        }
        currentPattern_ = tokens[1];
        // The entry must exist before parseBars runs, since playSegment adds the bars to the
        // pattern named by currentPattern_.
        patterns_[currentPattern_].line = line;
        parseBars(tokens, 2, line);
    } else if (Voice* voice = findVoice(head)) {
        // An index stays right if the vector of voices grows and moves; a kept pointer would not.
        currentVoice_ = static_cast<int>(voice - song_.voices.data());
        parseBars(tokens, 1, line);
    } else {
        error(line, "'" + head + "' is neither a directive nor a voice");
    }
}

void Parser::finish(int lastLine) {
    for (std::size_t i = 0; i < SONG_INSTRUMENTS; ++i) {
        if (song_.instrumentLines[i] == 0) {
            error(0, "instrument " + std::to_string(i + 1) + " is not given");
        }
    }
    if (song_.voices.empty()) {
        error(lastLine, "the song has no voices");
        return;
    }
    uint32_t bars = 0;
    for (const Voice& voice : song_.voices) {
        bars = std::max(bars, voice.barsDone);
    }
    for (const Voice& voice : song_.voices) {
        if (voice.barsDone != bars) {
            // A voice that was declared but has not played has lastLine 0, so the message falls
            // back to its declaration.
            error(voice.lastLine ? voice.lastLine : voice.line,
                  "voice " + voice.name + " ends after bar " + std::to_string(voice.barsDone) +
                      ", the song after bar " + std::to_string(bars));
        }
    }
    for (const auto& [bar, ticks] : song_.longBars) {
        if (bar > bars) {
            error(0, "bar " + std::to_string(bar) + " is given a length but the song has " +
                         std::to_string(bars) + " bars");
        }
    }
    song_.bars = bars;
    // The start of the bar after the last is the end of the song: 60 bars of 160 and one of 195
    // give 9795 ticks.
    song_.passTicks = song_.barStart(bars + 1);
}

} // namespace

bool parseSong(const std::string& text, const std::string& fileName, SongSource& song,
               std::vector<Diagnostic>& diagnostics) {
    // The list may already hold messages from earlier work, so success means that none were added
    // here, not that it is empty.
    const std::size_t before = diagnostics.size();
    song = SongSource{};
    song.fileName = fileName;
    Parser parser(song, diagnostics);
    std::istringstream in(text);
    int line = 0;
    for (std::string content; std::getline(in, content);) {
        ++line;
        parser.parseLine(tokenize(content), line);
    }
    parser.finish(line);
    return diagnostics.size() == before;
}

} // namespace songc
