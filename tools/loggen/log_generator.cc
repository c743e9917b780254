#include "tools/loggen/log_generator.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "scan/counted_texts.h"

namespace loggen {
namespace {

using namespace scan;

// A counted text as the table has it.
constexpr std::string_view text(CountedText id) { return countedText(id); }

struct Random {
  std::uint64_t state;
};

// splitmix64: small, fast, and the same everywhere.
std::uint64_t nextRandom(Random& random) {
  std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 0 to bound - 1.
std::uint32_t pick(Random& random, std::uint32_t bound) {
  return static_cast<std::uint32_t>(((nextRandom(random) >> 32) * bound) >> 32);
}

// True with the given chance in 1000.
bool chance(Random& random, std::uint32_t perMille) { return pick(random, 1000) < perMille; }

template <typename Choice, std::size_t N>
std::string_view pickFrom(Random& random, const Choice (&choices)[N]) {
  return choices[pick(random, N)];
}

const char* const kFirstNames[] = {
    "JOHN",  "MARY",  "DAVE",   "SUSAN",   "MIKE",    "LINDA",   "STEVE",   "KAREN", "BOB",
    "NANCY", "MONTY", "FRIEDA", "TUESDAY", "SATCHEL", "WEDGE",   "THURMAN", "SUNNY", "PAT",
    "Ron",   "Edith", "Monica", "Frida",   "Sunil",   "Wendell", "Satoshi", "Thuy",  "Ansel"};
const char* const kLastNames[] = {"SMITH",    "JONES",      "MILLER", "DAVIS",    "GARCIA",
                                  "WILSON",   "MOORE",      "TAYLOR", "ANDERSON", "THOMAS",
                                  "WHITE",    "HARRIS",     "MARTIN", "LEWIS",    "WALKER",
                                  "YOUNG",    "KING",       "WRIGHT", "Dropkin",  "Ripley",
                                  "Nonesuch", "Sunderland", "Monroe", "Friedman", "Satterfield"};
const char* const kTowns[] = {"SPRINGFIELD, IL", "RIVERSIDE, CA", "FRANKLIN, TN", "GREENVILLE, SC",
                              "SALEM, OR",       "MONTROSE, CO",  "FAIRVIEW, NJ", "Sunnyvale, CA",
                              "Monterey, CA",    "Fremont, NE",   "Saticoy, CA",  "Wedowee, AL",
                              "Thurmont, MD",    "Ansonia, CT",   "Ripon, WI"};
constexpr std::string_view kWeekdays[] = {text(kTextSun), text(kTextMon), text(kTextTue),
                                          text(kTextWed), text(kTextThu), text(kTextFri),
                                          text(kTextSat)};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Counted speeds and others that the table leaves out.
constexpr std::string_view kSpeeds[] = {
    text(kText300Bps),   text(kText1200Bps),  text(kText2400Bps),  text(kText2400Bps),
    text(kText9600Bps),  text(kText9600Bps),  text(kText14400Bps), text(kText14400Bps),
    text(kText14400Bps), text(kText19200Bps), text(kText28800Bps), text(kText28800Bps),
    "4800 bps",          "7200 bps",          "12000 bps",         "16800 bps",
    "21600 bps",         "26400 bps",         "31200 bps",         "33600 bps"};
const char* const kFiles[] = {"PKZ204G.EXE",  "TELIX351.ZIP", "DOOM19S.ZIP", "LORD401.ZIP",
                              "QMODEM45.ZIP", "NEWS0326.TXT", "FILES.LST",   "BWAVE210.ZIP",
                              "ARJ241A.EXE",  "TDRAW463.ZIP", "UPLOAD.TXT",  "MONOPOLY.ZIP",
                              "SUNTZU.TXT",   "FRIDAY13.GIF", "SATURN.GIF",  "DROPSHIP.ZIP"};
const char* const kDoors[] = {"LORD",         "TradeWars 2002",     "Usurper",
                              "BRE",          "Operation Overkill", "Pimp Wars",
                              "Solar Realms", "Barren Realms Elite"};
constexpr std::string_view kWords[] = {
    "the",      "and",           "modem",         "file",          "board",    "sysop",
    "please",   "thanks",        text(kTextWith), "hello",         "anybody",  "here",
    "games",    "upload",        "Monday",        "Friday",        "weekend",  "Sunday",
    "ratio",    "credits",       "night",         "chat",          "message",  "reply",
    "RIPscrip", text(kTextAnsi), "monitor",       "Wednesday",     "Thursday", "Saturday",
    "Tuesday",  "friend",        "dropped",       text(kTextNone), "QUES?"};
const char* const kNoise[] = {"RING",
                              "ATZ",
                              "OK",
                              "NO CARRIER",
                              "ATS0=1 M1 L2 &C1 &D2",
                              "Waiting for call...",
                              "Modem reset, init string sent",
                              "Event: nightly maintenance started",
                              "Event: nightly maintenance finished",
                              "Local console login by SYSOP",
                              "Screen saver activated",
                              "Disk space low on drive D: 12 MB free",
                              "Mailer: no outbound mail",
                              "FidoNet poll to 1:234/56 complete",
                              "Echomail tossed: 37 messages in 5 areas",
                              "Packing message base, please wait",
                              "Files area re-indexed",
                              "Time slice: DESQview detected"};

struct Clock {
  std::uint32_t day;      // days since a Sunday
  std::uint32_t minutes;  // of the day
};

struct Generator {
  Random random;
  Clock clock;
  bool singleLine;
  std::string line;
};

void append(std::string& line, std::string_view part) { line.append(part); }
void append(std::string& line, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) line.append(part);
}

void appendNumber(std::string& line, std::uint64_t value, int width = 0, char fill = '0') {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) line.push_back(fill);
  while (count > 0) line.push_back(digits[--count]);
}

void appendTime(std::string& line, std::uint32_t minutes) {
  appendNumber(line, minutes / 60 % 24, 2);
  line.push_back(':');
  appendNumber(line, minutes % 60, 2);
}

void appendDate(std::string& line, const Clock& clock) {
  // A 360-day calendar of 30-day months is plenty for a plausible date.
  std::uint32_t dayOfYear = clock.day % 360;
  appendNumber(line, dayOfYear / 30 + 1, 2);
  line.push_back('-');
  appendNumber(line, dayOfYear % 30 + 1, 2);
  line.push_back('-');
  appendNumber(line, 1994 + clock.day / 360, 4);
}

void advance(Generator& g, std::uint32_t minutes) {
  g.clock.minutes += minutes;
  while (g.clock.minutes >= 24 * 60) {
    g.clock.minutes -= 24 * 60;
    ++g.clock.day;
  }
}

// Starts an event line: the two-digit hour, the hour mark and a blank.
void beginEvent(Generator& g) {
  g.line.clear();
  appendNumber(g.line, g.clock.minutes / 60, 2);
  append(g.line, {text(kTextHourMark), " "});
}

void appendWords(Generator& g, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i != 0) g.line.push_back(' ');
    append(g.line, pickFrom(g.random, kWords));
  }
}

struct Output {
  const std::function<void(std::string_view)>& write;
  std::uint64_t remaining;
  std::string buffer;
};

void flushOutput(Output& out) {
  if (!out.buffer.empty()) out.write(out.buffer);
  out.buffer.clear();
}

// Writes the line with its line end, cut to what is left of the size.
void emit(Generator& g, Output& out) {
  std::string_view end = g.singleLine ? "\n" : "\r\n";
  std::uint64_t size = g.line.size() + end.size();
  if (size > out.remaining) {
    std::string whole = g.line;
    whole += end;
    out.buffer.append(whole, 0, out.remaining);
    out.remaining = 0;
  } else {
    out.buffer += g.line;
    out.buffer += end;
    out.remaining -= size;
  }
  if (out.buffer.size() >= (1u << 20)) flushOutput(out);
}

void event(Generator& g, Output& out, std::initializer_list<std::string_view> parts) {
  beginEvent(g);
  append(g.line, parts);
  emit(g, out);
}

void writeActivities(Generator& g, Output& out) {
  std::uint32_t count = pick(g.random, 9);
  for (std::uint32_t i = 0; i < count; ++i) {
    advance(g, pick(g.random, 6));
    beginEvent(g);
    switch (pick(g.random, 16)) {
      case 0:
      case 1:
        append(g.line, {"Read ", text(kTextBulletin)});
        appendNumber(g.line, 1 + pick(g.random, 12));
        break;
      case 2:
        append(g.line, {text(kTextNewsletter), " "});
        append(g.line, pickFrom(g.random, kFiles));
        append(g.line, " displayed");
        break;
      case 3:
      case 4:
        append(g.line, {"Opened ", text(kTextDoor)});
        appendNumber(g.line, 1 + pick(g.random, 8));
        append(g.line, " (");
        append(g.line, pickFrom(g.random, kDoors));
        append(g.line, ")");
        break;
      case 5:
      case 6:
        append(g.line, "File ");
        append(g.line, pickFrom(g.random, kFiles));
        append(g.line, {" ", text(kTextDownloaded), ", "});
        appendNumber(g.line, 2000 + pick(g.random, 900000));
        append(g.line, " bytes, ");
        appendNumber(g.line, 20 + pick(g.random, 3300));
        append(g.line, " cps");
        break;
      case 7:
        append(g.line, {text(kTextUpload), " "});
        append(g.line, pickFrom(g.random, kFiles));
        append(g.line, " received, ");
        appendNumber(g.line, 2000 + pick(g.random, 900000));
        append(g.line, " bytes");
        break;
      case 8:
      case 9:
        append(g.line, {"Public ", text(kTextMessageLeft), " in area "});
        appendNumber(g.line, 1 + pick(g.random, 40));
        append(g.line, ": \"");
        appendWords(g, 2 + pick(g.random, 6));
        append(g.line, "\"");
        break;
      case 10:
        append(g.line, {"Mail door: running ", text(kTextMailBat), " for QWK packet"});
        break;
      case 11:
        append(g.line, {text(kTextPagedSysop), " at "});
        appendTime(g.line, g.clock.minutes);
        append(g.line, chance(g.random, 300) ? ", chat started" : ", no answer");
        break;
      case 12:
        append(g.line, {"Questionnaire ", text(kTextQues)});
        appendNumber(g.line, 1 + pick(g.random, 3));
        append(g.line, {" ", chance(g.random, 700) ? text(kTextCompleted) : "aborted"});
        break;
      case 13:
        append(g.line, {"Private ", text(kTextMessageLeft), " for SYSOP"});
        break;
      case 14:
        append(g.line, "Searched files for \"");
        appendWords(g, 1 + pick(g.random, 2));
        append(g.line, "\", ");
        appendNumber(g.line, pick(g.random, 30));
        append(g.line, " found");
        break;
      default:
        append(g.line, "Time left: ");
        appendNumber(g.line, pick(g.random, 90));
        append(g.line, " minutes");
        break;
    }
    emit(g, out);
  }
}

void writeSession(Generator& g, Output& out) {
  std::uint32_t start = g.clock.minutes;
  beginEvent(g);
  append(g.line, "CONNECT ");
  append(g.line, pickFrom(g.random, kSpeeds));
  if (chance(g.random, 600)) append(g.line, "/ARQ/V42BIS");
  append(g.line, {"  ", text(chance(g.random, 550) ? kTextMnpYes : kTextMnpNo)});
  emit(g, out);

  if (chance(g.random, 40)) {
    event(g, out, {"Carrier lost during log-on: ", text(kTextDrop)});
    return;
  }
  beginEvent(g);
  std::string_view first = pickFrom(g.random, kFirstNames);
  std::string_view last = pickFrom(g.random, kLastNames);
  if (chance(g.random, 15)) {
    append(g.line, "Name ");
    append(g.line, first);
    append(g.line, {" found in ", text(kTextBadNames), ", call refused"});
    emit(g, out);
    return;
  }
  if (chance(g.random, 60)) {
    append(g.line, {text(kTextWrongPassword), " for "});
    append(g.line, first);
    append(g.line, " ");
    append(g.line, last);
    append(g.line, ", attempt ");
    appendNumber(g.line, 1 + pick(g.random, 3));
    emit(g, out);
    if (chance(g.random, 500)) return;
    beginEvent(g);
  }
  if (chance(g.random, 50)) {
    append(g.line, {"New ", text(kTextUserAdded), ": "});
    append(g.line, first);
    append(g.line, " ");
    append(g.line, last);
    emit(g, out);
    if (chance(g.random, 200)) {
      event(g, out, {text(kTextPhoneNumberError), ": callback verification failed"});
    }
    beginEvent(g);
  }
  append(g.line, first);
  append(g.line, " ");
  append(g.line, last);
  append(g.line, " from ");
  append(g.line, pickFrom(g.random, kTowns));
  append(g.line, " logged on ");
  append(g.line, kWeekdays[g.clock.day % 7]);
  append(g.line, " ");
  appendDate(g.line, g.clock);
  append(g.line, " ");
  appendTime(g.line, g.clock.minutes);
  emit(g, out);

  if (chance(g.random, 20))
    event(g, out, {"Account ", text(kTextExpire), " date reached, access reduced"});
  beginEvent(g);
  append(g.line, "Graphics mode: ");
  std::uint32_t mode = pick(g.random, 10);
  if (mode < 6) {
    append(g.line, text(kTextAnsi));
  } else if (mode < 8) {
    append(g.line, text(kTextNone));
  } else if (mode < 9) {
    append(g.line, text(kTextRip));
  } else {
    append(g.line, {text(kTextAnsi), " (", text(kTextRip), " capable)"});
  }
  emit(g, out);

  writeActivities(g, out);

  advance(g, 1 + pick(g.random, 45));
  std::uint32_t ending = pick(g.random, 100);
  if (ending < 80) {
    event(g, out, {"Logged ", text(kTextOffNormally)});
  } else if (ending < 92) {
    event(g, out, {"Carrier ", text(kTextDrop), ", caller gone"});
  } else {
    event(g, out, {"Keyboard timeout, ", text(kTextNoActivity), " Disconnected"});
  }
  std::uint32_t minutes = (g.clock.minutes + 24 * 60 - start) % (24 * 60);
  beginEvent(g);
  append(g.line, {text(kTextLogged), " "});
  appendTime(g.line, start);
  append(g.line, "-");
  appendTime(g.line, g.clock.minutes);
  append(g.line, " ");
  // Mostly a blank before the minutes; now and then a longer stay that only
  // shows its last two digits, or none at all.
  if (chance(g.random, 30)) minutes += 100;
  appendNumber(g.line, minutes);
  append(g.line, {" ", text(kTextWith), " "});
  appendNumber(g.line, pick(g.random, 90));
  append(g.line, " min left, ");
  appendNumber(g.line, pick(g.random, 20));
  append(g.line, " calls today");
  emit(g, out);
}

void writeNoise(Generator& g, Output& out) {
  g.line.clear();
  std::uint32_t kind = pick(g.random, 100);
  if (kind < 50) {
    append(g.line, pickFrom(g.random, kNoise));
  } else if (kind < 65) {
    // Some hosts stamp their own lines with a clock, not with "] -".
    appendTime(g.line, g.clock.minutes);
    append(g.line, "  ");
    append(g.line, pickFrom(g.random, kNoise));
  } else if (kind < 75) {
    // A day banner.
    append(g.line, "------------------------------ ");
    append(g.line, kWeekdays[g.clock.day % 7]);
    append(g.line, " ");
    append(g.line, kMonths[g.clock.day % 360 / 30]);
    append(g.line, " ");
    appendNumber(g.line, g.clock.day % 30 + 1);
    append(g.line, " ------------------------------");
  } else if (kind < 82) {
    // nothing: an empty line
  } else if (kind < 92) {
    // A long captured chat line.
    append(g.line, "Chat: ");
    appendWords(g, 20 + pick(g.random, 60));
  } else {
    // Line noise from a bad connection: printable garbage, now and then a tab.
    std::uint32_t length = 10 + pick(g.random, 120);
    for (std::uint32_t i = 0; i < length; ++i) {
      char c = static_cast<char>(33 + pick(g.random, 94));
      if (pick(g.random, 20) == 0) c = '\t';
      g.line.push_back(c);
    }
  }
  emit(g, out);
}

}  // namespace

void generateLog(const LogOptions& options, const std::function<void(std::string_view)>& write) {
  Output out{write, options.bytes, {}};
  out.buffer.reserve((1u << 20) + 4096);
  Generator g{{options.seed}, {0, 0}, options.singleLine, {}};
  g.clock.day = static_cast<std::uint32_t>(nextRandom(g.random) % 2000);
  while (out.remaining > 0) {
    if (chance(g.random, 300)) {
      writeNoise(g, out);
    } else {
      writeSession(g, out);
    }
    advance(g, pick(g.random, 25));
  }
  flushOutput(out);
}

std::string generateLog(const LogOptions& options) {
  std::string log;
  log.reserve(options.bytes);
  generateLog(options, [&log](std::string_view part) { log.append(part); });
  return log;
}

}  // namespace loggen
