// The words find knows, and how it reads a text anchor's parts with them.
#include "find_names.h"

#include <algorithm>
#include <cstring>

#include "model/catalogue.h"
#include "recipe.h"

namespace recipe {

namespace {

// Words for the last price of a quote, or a rate: English, German, French, Danish,
// Spanish, Italian, Dutch (with and without accents, and a few compounds).
constexpr const char* kValueWords[] = {
    "price", "last", "close", "closing", "rate", "current", "spot", "mid", "fixing", "level", "ltp",
    "lastprice", "closeprice", "lasttrade",
    "kurs", "preis", "letzter", "letzte", "schluss", "schlusskurs", "aktuell", "aktueller", "kassakurs",
    "referenzkurs", "devisenkurs", "mittelkurs",
    "cours", "prix", "dernier", "derni\303\250re", "derniere", "cl\303\264ture", "cloture", "taux",
    "pris", "seneste", "sidste", "lukkekurs", "kursv\303\246rdi",
    "precio", "\303\272ltimo", "ultimo", "cierre", "tasa", "cotizaci\303\263n", "cotizacion",
    "prezzo", "chiusura", "tasso", "quotazione",
    "koers", "prijs", "laatste", "slotkoers",
};

// "Value" and its kin: a word for the number, but one that pages put on every number
// ("data-value", "<Value>"), so it names the number less than the words above.
constexpr const char* kWeakValueWords[] = {
    "value", "wert", "valeur", "v\303\246rdi", "vaerdi", "valor", "valore", "waarde",
};

// Words for the change of a quote, absolute or in percent.
constexpr const char* kChangeWords[] = {
    "change", "chg", "percent", "pct", "diff", "difference", "delta", "changepercent", "netchange",
    "ver\303\244nderung", "veraenderung", "\303\244nderung", "aenderung", "differenz", "prozent",
    "variation", "\303\251cart", "ecart",
    "\303\246ndring", "aendring", "procent", "forskel",
    "variaci\303\263n", "variacion", "diferencia", "porcentaje",
    "variazione", "differenza", "percentuale",
    "verschil", "wijziging", "verandering",
};

// Words for another number of the same quote, or for a date or a time: an anchor on them
// leads to a number that only happened to equal the one sought.
constexpr const char* kOtherWords[] = {
    "bid", "ask", "offer", "open", "opening", "high", "low", "prev", "previous", "prior", "yesterday", "volume",
    "turnover", "avg", "average", "target", "dividend", "yield", "eps", "min", "max", "range", "estimate", "time",
    "date", "updated", "timestamp", "week", "year",
    "geld", "brief", "er\303\266ffnung", "eroeffnung", "hoch", "tief", "vortag", "vortages", "vortageskurs", "umsatz",
    "volumen", "tageshoch", "tagestief", "datum", "zeit",
    "achat", "vente", "ouverture", "haut", "bas", "pr\303\251c\303\251dent", "precedent", "veille", "heure",
    "k\303\270b", "koeb", "salg", "\303\245bning", "aabning", "h\303\270j", "hoej", "lav", "forrige",
    "oms\303\246tning", "dato", "tid",
    "compra", "venta", "apertura", "m\303\241ximo", "maximo", "m\303\255nimo", "minimo", "anterior", "fecha", "hora",
    "denaro", "lettera", "massimo", "precedente", "ora",
    "bieden", "laten", "hoog", "laag", "vorige", "tijd",
};

// Words of markup that say nothing about a number: tags, attributes and their usual
// values, and the keys that a format nests under the name ("raw", "fmt").
constexpr const char* kGenericWords[] = {
    "a", "b", "i", "u", "p", "s", "em", "strong", "span", "div", "td", "th", "tr", "table", "tbody", "thead", "tfoot",
    "li", "ul", "ol", "dl", "dt", "dd", "font", "small", "big", "sup", "sub", "br", "section", "article", "header",
    "footer", "main", "label", "button", "input", "form", "img", "script", "body", "html", "head", "meta", "link",
    "center", "bdi", "abbr", "pre", "nobr", "class", "id", "style", "data", "testid", "test", "qa", "name", "type",
    "title", "align", "valign", "right", "left", "top", "bottom", "middle", "nowrap", "color", "bgcolor", "width",
    "height", "colspan", "rowspan", "border", "href", "src", "rel", "role", "aria", "hidden", "field", "key", "col",
    "row", "cell", "item", "text", "num", "number", "figure", "bold", "size", "face", "raw", "fmt", "long", "short",
    "string", "int", "float", "double", "decimal", "amount", "val", "v", "c", "x", "y", "n", "js", "json", "xml",
    "wrap", "wrapper", "container", "content", "inner", "outer", "box", "block", "inline", "line", "entry", "list",
    "the", "of", "and", "de", "la", "le", "der", "die", "das", "el", "il", "het", "en", "og",
};

bool InList(const std::string& word, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (word == list[i]) return true;
  return false;
}
template <size_t N>
bool In(const std::string& word, const char* const (&list)[N]) {
  return InList(word, list, N);
}

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return (c >= 'a' && c <= 'z') || c >= 0x80; }
bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsJoint(unsigned char c) { return c == '-' || c == '_' || c == '.'; }

// ASCII and the Latin-1 letters of UTF-8 (C3 80-9E but C3 97) in lower case.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char& c = reinterpret_cast<unsigned char&>(out[i]);
    if (IsUpper(c)) c = static_cast<unsigned char>(c | 0x20);
    else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char& d = reinterpret_cast<unsigned char&>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

// The pieces of a run between its joints.
std::vector<std::string_view> Pieces(std::string_view run) {
  std::vector<std::string_view> pieces;
  size_t b = 0;
  for (size_t i = 0; i <= run.size(); ++i) {
    if (i < run.size() && !IsJoint(static_cast<unsigned char>(run[i]))) continue;
    if (i > b) pieces.push_back(run.substr(b, i - b));
    b = i + 1;
  }
  return pieces;
}

// A piece's camel humps: a new hump at an upper-case letter after a lower-case letter or
// a digit, and at the last of a run of capitals that a lower-case letter follows.
std::vector<std::string_view> Humps(std::string_view piece) {
  std::vector<std::string_view> humps;
  size_t b = 0;
  for (size_t i = 1; i < piece.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(piece[i]), before = static_cast<unsigned char>(piece[i - 1]);
    const bool next = i + 1 < piece.size() && IsLower(static_cast<unsigned char>(piece[i + 1])) &&
                      static_cast<unsigned char>(piece[i + 1]) < 0x80;
    if (IsUpper(c) && ((IsLower(before) && before < 0x80) || IsDigitByte(before) || (IsUpper(before) && next))) {
      humps.push_back(piece.substr(b, i - b));
      b = i;
    }
  }
  if (b < piece.size()) humps.push_back(piece.substr(b));
  return humps;
}

// An identifier run of a part, and whether it is a tag's name ("<td", "</Value").
struct Run {
  std::string_view text;
  bool tagName;
};

std::vector<Run> RunsOf(std::string_view part) {
  std::vector<Run> runs;
  for (size_t i = 0; i < part.size();) {
    if (!IsRunByte(static_cast<unsigned char>(part[i]))) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < part.size() && IsRunByte(static_cast<unsigned char>(part[e]))) ++e;
    const bool tag = (i >= 1 && part[i - 1] == '<') || (i >= 2 && part[i - 1] == '/' && part[i - 2] == '<');
    runs.push_back({part.substr(i, e - i), tag});
    i = e;
  }
  return runs;
}

enum class WordClass { None, Value, Change, Other, Own, Weak };

WordClass ClassOf(const std::string& word) {
  if (In(word, kGenericWords)) return WordClass::None;
  if (In(word, kOtherWords)) return WordClass::Other;
  if (In(word, kChangeWords)) return WordClass::Change;
  if (In(word, kValueWords)) return WordClass::Value;
  if (In(word, kWeakValueWords)) return WordClass::Weak;
  size_t letters = 0;
  for (unsigned char c : word) letters += IsRunLetter(c) ? 1 : 0;
  return letters >= 2 ? WordClass::Own : WordClass::None;
}

// What one run says about the number sought: Value for the number sought (a price word for
// the value, a change word for the change), Other for another number, Own for words of
// its own, None for nothing.
WordClass RunClass(std::string_view run, bool isChange) {
  bool value = false, change = false, other = false, own = false, weak = false;
  for (const std::string& w : WordsOf(run)) {
    switch (ClassOf(w)) {
      case WordClass::Value: value = true; break;
      case WordClass::Weak: weak = true; break;
      case WordClass::Change: change = true; break;
      case WordClass::Other: other = true; break;
      case WordClass::Own: own = true; break;
      case WordClass::None: break;
    }
  }
  // A run of several words as one ("lastPrice") is looked up whole too.
  if (!value && !change && !other) {
    const WordClass whole = ClassOf(Lower(run));
    if (whole == WordClass::Value) value = true;
    if (whole == WordClass::Change) change = true;
  }
  if (other) return WordClass::Other;
  if (isChange ? change : value && !change) return WordClass::Value;
  if (change || value) return WordClass::Other;  // the change for the value, a price for the change
  if (weak) return isChange ? WordClass::Own : WordClass::Weak;
  return own ? WordClass::Own : WordClass::None;
}

}  // namespace

std::vector<std::string> WordsOf(std::string_view run) {
  std::vector<std::string> words;
  for (std::string_view piece : Pieces(run))
    for (std::string_view hump : Humps(piece)) words.push_back(Lower(hump));
  return words;
}

bool Generated(std::string_view run) {
  const std::vector<std::string_view> pieces = Pieces(run);
  if (pieces.empty()) return false;
  static const char* const kPrefixes[] = {"css", "sc", "jsx", "svelte", "astro", "emotion", "styled"};
  const std::string first = Lower(pieces.front());
  if (pieces.size() > 1 && In(first, kPrefixes)) return true;
  for (std::string_view piece : pieces) {
    bool letter = false, digit = false, vowel = false, upper = false;
    size_t asciiLetters = 0;
    for (unsigned char c : piece) {
      if (IsDigitByte(c)) digit = true;
      else if (IsRunLetter(c)) letter = true;
      if (c < 0x80 && IsRunLetter(c)) {
        ++asciiLetters;
        if (std::strchr("aeiouyAEIOUY", c)) vowel = true;
        if (IsUpper(c)) upper = true;
      }
    }
    if (letter && digit && piece.size() >= 4) return true;
    if (!digit && asciiLetters == piece.size() && asciiLetters >= 6 && !vowel) return true;
    if (upper) {
      int shortHumps = 0;
      for (std::string_view hump : Humps(piece)) {
        bool lower = false;
        for (unsigned char c : hump) lower = lower || (c >= 'a' && c <= 'z');
        if (lower && hump.size() <= 2) ++shortHumps;
      }
      if (shortHumps >= 2) return true;
    }
  }
  return false;
}

bool IsSymbol(std::string_view run, const std::vector<std::string>& symbols) {
  const std::string lower = Lower(run);
  for (const std::string& s : symbols) {
    if (s.size() < 2) continue;
    const std::string sym = Lower(s);
    if (lower == sym) return true;
    for (std::string_view piece : Pieces(run))
      if (Lower(piece) == sym) return true;
  }
  // A pair of the row's codes as one ("USDJPY", "eur_usd"): a rate's own name.
  for (std::string_view piece : Pieces(run)) {
    const std::string p = Lower(piece);
    for (const std::string& a : symbols)
      for (const std::string& b : symbols)
        if (a.size() >= 3 && b.size() >= 3 && Lower(a) != Lower(b) && p == Lower(a) + Lower(b)) return true;
  }
  std::vector<std::string_view> pieces = Pieces(run);
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    for (const std::string& a : symbols)
      for (const std::string& b : symbols)
        if (Lower(a) != Lower(b) && Lower(pieces[i]) == Lower(a) && Lower(pieces[i + 1]) == Lower(b)) return true;
  return false;
}

bool Proposable(std::string_view part, const std::vector<std::string>& symbols) {
  for (const Run& r : RunsOf(part)) {
    if (IsSymbol(r.text, symbols)) continue;
    for (size_t i = 0; i < r.text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(r.text[i]);
      // A digit run not glued to a letter before it: a number, a date, a time.
      if (IsDigitByte(c) && (i == 0 || !(IsRunLetter(static_cast<unsigned char>(r.text[i - 1])) ||
                                         IsDigitByte(static_cast<unsigned char>(r.text[i - 1])))))
        return false;
    }
    if (!r.tagName && Generated(r.text)) return false;
  }
  return true;
}

bool NamesTheNumber(std::string_view run, bool isChange, const std::vector<std::string>& symbols) {
  if (IsSymbol(run, symbols)) return true;
  if (Generated(run)) return false;
  const WordClass c = RunClass(run, isChange);
  return c == WordClass::Value || c == WordClass::Weak;
}

AnchorNaming NamingOf(const std::vector<std::string>& parts, bool isChange, const std::vector<std::string>& symbols) {
  AnchorNaming n;
  std::vector<std::string> symbolsSeen;
  WordClass decided = WordClass::None;
  std::string decider, weakRun;
  bool own = false;
  std::string ownRun;
  // The run nearest the number with a word for a number decides what the anchor names.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    const std::vector<Run> runs = RunsOf(*part);
    for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
      if (IsSymbol(r->text, symbols)) {
        const std::string s(r->text);
        if (std::find(symbolsSeen.begin(), symbolsSeen.end(), s) == symbolsSeen.end()) symbolsSeen.insert(symbolsSeen.begin(), s);
        // A symbol with a word for the number in one run ("EURGBP-price") names both.
        const WordClass c = RunClass(r->text, isChange);
        if ((c == WordClass::Value || c == WordClass::Other) && decided == WordClass::None) decided = c, decider = s;
        continue;
      }
      if (Generated(r->text) && !r->tagName) continue;
      const WordClass c = RunClass(r->text, isChange);
      if (c == WordClass::Own && !own) own = true, ownRun = std::string(r->text);
      if (c == WordClass::Weak && weakRun.empty()) weakRun = std::string(r->text);
      if ((c == WordClass::Value || c == WordClass::Other) && decided == WordClass::None) decided = c, decider = std::string(r->text);
    }
  }
  for (const std::string& s : symbolsSeen) n.by.push_back("symbol " + s);
  const bool symbol = !symbolsSeen.empty();
  // Only a weak word: it decides, as a word of the number that names it less.
  if (decided == WordClass::None && !weakRun.empty()) decided = WordClass::Value, decider = weakRun, n.weak = true;
  if (decided == WordClass::Value) {
    n.naming = symbol ? Naming::SymbolAndWord : Naming::Word;
    n.by.push_back(std::string(isChange ? "change word \"" : "price word \"") + decider + "\"");
  } else if (decided == WordClass::Other) {
    n.naming = Naming::OtherQuantity;
    n.by.push_back("another quantity \"" + decider + "\"");
  } else if (symbol) {
    n.naming = Naming::Symbol;
  } else if (own) {
    n.naming = Naming::OwnName;
    n.by.push_back("own name \"" + ownRun + "\"");
  }
  return n;
}

std::vector<std::string> RowSymbols(int row, const std::string& code) {
  std::vector<std::string> symbols;
  auto add = [&](const std::string& s) {
    if (s.size() < 2) return;
    for (const std::string& t : symbols)
      if (Lower(t) == Lower(s)) return;
    symbols.push_back(s);
  };
  if (!code.empty()) add(code);
  if (row <= 0 || RowClassOf(row) == RowClass::Stock || RowClassOf(row) == RowClass::None) return symbols;
  // The title first (a rate row's own currency), then the codes of the label after its
  // group ("Rates:[Japan]JPY/USD": JPY, USD), of three bytes or more.
  std::string label = RowLabel(row);
  const size_t colon = label.find(':');
  if (colon != std::string::npos) label = label.substr(colon + 1);
  const size_t close = label.find(']');
  if (label.rfind('[', 0) == 0 && close != std::string::npos) label = label.substr(close + 1);
  for (const std::string& text : {RowTitle(row), label}) {
    std::string token;
    for (size_t i = 0; i <= text.size(); ++i) {
      const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
      if (c >= 0x80 || (c < 0x80 && (IsRunLetter(c) || IsDigitByte(c)))) {
        token += static_cast<char>(c);
        continue;
      }
      if (token.size() >= 3) add(token);
      token.clear();
    }
  }
  return symbols;
}

}  // namespace recipe
