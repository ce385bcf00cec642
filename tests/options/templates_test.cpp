// Tests of the dialog templates 118 to 128, 130 and 500 as linked into the plug-in.
// Each is read back from the resources and compared field by field.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "options/options_driver.h"
#include "support/state_fixture.h"

namespace {

// A control of a template, or what one should be. Statics also carry WS_GROUP, which the
// resource compiler adds and the comparison leaves aside.
struct TemplateControl {
  std::wstring className;  // a predefined class by its name
  int32_t id;
  // An expected style has to leave WS_GROUP out, because the test clears that bit only in the
  // style it reads.
  DWORD style;
  // Dialog units, as the template stores them, and not pixels.
  short x, y, cx, cy;
  std::wstring text;
};

struct DialogTemplate {
  DWORD style;
  short cx, cy;
  WORD pointSize;
  std::wstring face;
  // In the order of the template, since the test pairs expected and actual controls by index.
  std::vector<TemplateControl> controls;
};

// The pieces of a DLGTEMPLATEEX: little-endian words, texts of words ended by 0, a
// name or an ordinal after 0xFFFF, items aligned on four bytes.
class TemplateReader {
 public:
  // Keeps no length and checks no bounds, so callers must ask for the fields in exactly the order
  // they are stored.
  explicit TemplateReader(const BYTE* data) : base_(data), at_(data) {}
  // Copied with memcpy because the position need not suit the alignment of the type being read.
  WORD Word() { WORD w; std::memcpy(&w, at_, 2); at_ += 2; return w; }
  DWORD Dword() { DWORD d; std::memcpy(&d, at_, 4); at_ += 4; return d; }
  short Short() { return static_cast<short>(Word()); }
  // Consumes the ending 0 as well, so the next read starts at the following field. An empty text
  // is that single 0 word and moves the position by two bytes.
  std::wstring Text() {
    std::wstring text;
    for (WORD w = Word(); w; w = Word()) text += static_cast<wchar_t>(w);
    return text;
  }
  // A class: a predefined one by its ordinal, named here; otherwise its name.
  std::wstring ClassName() {
    WORD first;
    // Looks at the first word without moving on: if it is not 0xFFFF it is already the first
    // character of a name, and Text must still read it.
    std::memcpy(&first, at_, 2);
    if (first != 0xFFFF) return Text();
    // Passes the 0xFFFF marker, so that the next word is the ordinal.
    Word();
    switch (Word()) {
      case 0x0080: return L"Button";
      case 0x0081: return L"Edit";
      case 0x0082: return L"Static";
      case 0x0085: return L"ComboBox";
      // Matches no expected class name, so an ordinal that is not listed shows up as a failed
      // comparison.
      default: return L"?";
    }
  }
  // Rounds the offset from the start of the template up to a multiple of four: offset 53 becomes
  // 56, and 56 stays 56.
  void Align() { at_ = base_ + ((at_ - base_ + 3) & ~3); }
  void Skip(size_t n) { at_ += n; }

 private:
  const BYTE* base_;
  const BYTE* at_;
};

// Walks the header once and then each item, front to back. It returns false if the resource is
// missing or is not of the extended form. Controls are appended, so the caller passes a template
// whose list is empty.
bool ReadTemplate(int number, DialogTemplate* out) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(number), RT_DIALOG);
  if (!found) return false;
  TemplateReader r(static_cast<const BYTE*>(LockResource(LoadResource(self, found))));
  // The operands run left to right and each takes a word: first the version, then the signature.
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;  // DLGTEMPLATEEX
  r.Dword();                                              // help id
  r.Dword();                                              // extended style
  out->style = r.Dword();
  const WORD count = r.Word();
  r.Short();
  r.Short();
  out->cx = r.Short();
  out->cy = r.Short();
  r.Text();  // menu: none
  r.Text();  // class: the dialog's own
  r.Text();  // caption
  // The font fields, from here to the face name, are present only when the style has DS_SETFONT,
  // as each expected style does.
  out->pointSize = r.Word();
  r.Word();  // weight
  r.Skip(2);  // italic, character set
  out->face = r.Text();
  for (WORD i = 0; i < count; ++i) {
    // The item before, or the font name, can end on any word boundary, while each item starts on a
    // multiple of four. Without this step the fields after an odd number of words would be read
    // two bytes early.
    r.Align();
    TemplateControl c;
    r.Dword();  // help id
    r.Dword();  // extended style
    c.style = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    // The extended form stores ids in 32 bits, so the 0xFFFFFFFF of a label without an id becomes
    // the -1 that Label expects.
    c.id = static_cast<int32_t>(r.Dword());
    c.className = r.ClassName();
    c.text = r.Text();
    // The word read here is the byte count of the data behind it; a count of 0 skips nothing more.
    r.Skip(r.Word());  // creation data
    out->controls.push_back(c);
  }
  return true;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
  return text;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kList = kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kRightLabel = kChild | SS_RIGHT;
constexpr DWORD kPageStyle = DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE;

// The height of a drop-down list box includes its opened list, which is why cy is far larger than
// one line of text.
TemplateControl List(int id, short x, short y, short cx, short cy) {
  return {L"ComboBox", id, kList, x, y, cx, cy, L""};
}
TemplateControl Label(const wchar_t* text, DWORD style, short x, short y, short cx, short cy) {
  return {L"Static", -1, style, x, y, cx, cy, text};
}

// The ten item pages share one layout and differ only in their size and in the control ids, which
// come from the slot's row of kItemControls. The order of the list is part of what is tested.
DialogTemplate ItemPage(int slot, short cx, short cy) {
  const ItemControls& c = kItemControls[slot];
  return {kPageStyle,
          cx,
          cy,
          9,
          L"System",
          {List(c.source, 7, 7, 106, 127),
           {L"Edit", c.name, kEdit, 46, 27, 67, 12, L""},
           {L"Edit", c.code, kEdit, 46, 45, 67, 12, L""},
           Label(L"Name:", kRightLabel, 7, 30, 31, 12),
           Label(L"No.:", kRightLabel, 7, 46, 31, 12),
           Label(L"Width:", kRightLabel, 7, 62, 31, 12),
           Label(L"Column:", kRightLabel, 7, 81, 31, 11),
           List(c.width, 46, 62, 67, 60),
           List(c.column, 46, 82, 67, 53)}};
}

struct TemplateCase {
  const char* name;
  int number;
  DialogTemplate expected;
};

std::vector<TemplateCase> TemplateCases() {
  std::vector<TemplateCase> cases = {
      {"options dialog",
       500,
       {DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        119,
        147,
        9,
        L"System",
        {{L"SysTabControl32", 1040, kChild | TCS_BOTTOM, 1, 118, 115, 12, L"Tab1"}}}},
      {"General page",
       118,
       {kPageStyle,
        122,
        156,
        9,
        L"System",
        {Label(L"Tickerlet Program Version 2.21", kChild | SS_CENTER, 7, 68, 113, 8),
         {L"Button", 1002, kChild | BS_PUSHBUTTON | BS_CENTER, 44, 53, 50, 12, L"Uninstall"},
         List(1140, 62, 15, 53, 73),
         Label(L"Font Size", kChild | SS_LEFT, 7, 15, 30, 8)}}},
      {"Time page",
       130,
       {DS_SETFONT | WS_CHILD,
        121,
        137,
        9,
        L"System",
        {{L"Button", 1101, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 89, 11,
          L"Enable Auto-Download"},
         List(1140, 51, 25, 63, 80),
         List(1141, 51, 43, 63, 75),
         Label(L"Start:", kRightLabel, 7, 25, 38, 12),
         Label(L"End:", kRightLabel, 7, 44, 38, 12),
         List(1142, 51, 61, 63, 68),
         Label(L"Period:", kRightLabel, 7, 63, 38, 12)}}},
  };
  // Indexed by slot, like names below: slot 3 is Item4, with a page of 121 by 154.
  const SIZE sizes[10] = {{120, 162}, {121, 153}, {121, 158}, {121, 154}, {121, 153},
                          {121, 144}, {121, 147}, {120, 142}, {120, 142}, {120, 150}};
  static const char* const names[10] = {"Item1", "Item2", "Item3", "Item4", "Item5",
                                        "Item6", "Item7", "Item8", "Item9", "Item10"};
  // The template number is taken from kItemControls too, so a row that points to another page's
  // template fails on the ids or the size.
  for (int slot = 0; slot < 10; ++slot)
    cases.push_back({names[slot], kItemControls[slot].templateId,
                     ItemPage(slot, static_cast<short>(sizes[slot].cx),
                              static_cast<short>(sizes[slot].cy))});
  return cases;
}

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

class TemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateTest, HoldsItsControlsInOrder) {
  const TemplateCase& c = GetParam();
  DialogTemplate actual;
  // Stops here on failure, since the number fields of actual would otherwise be compared without
  // having been set.
  ASSERT_TRUE(ReadTemplate(c.number, &actual)) << "template " << c.number;
  const DialogTemplate& e = c.expected;
  EXPECT_EQ(actual.style, e.style) << std::hex << actual.style;
  EXPECT_EQ(actual.cx, e.cx);
  EXPECT_EQ(actual.cy, e.cy);
  EXPECT_EQ(actual.pointSize, e.pointSize);
  EXPECT_EQ(actual.face, e.face);
  // Equal counts are required before the loop, which indexes both lists with the same i.
  ASSERT_EQ(actual.controls.size(), e.controls.size());
  for (size_t i = 0; i < e.controls.size(); ++i) {
    const TemplateControl& a = actual.controls[i];
    const TemplateControl& x = e.controls[i];
    // The resource compiler writes class names in capitals; window classes match
    // without regard to case.
    EXPECT_EQ(Lower(a.className), Lower(x.className)) << "control " << i;
    EXPECT_EQ(a.id, x.id) << "control " << i;
    // A right-aligned label read as 0x50020002 becomes 0x50000002, which is kRightLabel.
    EXPECT_EQ(a.style & ~WS_GROUP, x.style) << "control " << i << ": " << std::hex << a.style;
    EXPECT_EQ(a.x, x.x) << "control " << i;
    EXPECT_EQ(a.y, x.y) << "control " << i;
    EXPECT_EQ(a.cx, x.cx) << "control " << i;
    EXPECT_EQ(a.cy, x.cy) << "control " << i;
    EXPECT_EQ(a.text, x.text) << "control " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest, ::testing::ValuesIn(TemplateCases()),
                         NamedCase());

}  // namespace
