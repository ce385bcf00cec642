// The plug-in's data: catalogue rows, item slots, settings, and the one block of global state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/refresh_outcome.h"

constexpr int kSlotCapacity = 10;         // item slots 0 to 9
constexpr int kCatalogueRows = 46;        // catalogue rows 0 ("No Display") to 45
constexpr int kFontSizeCount = 8;         // font sizes 5 to 12
constexpr int kLongTextCapacity = 200;    // url / code, UTF-16 units with the terminator
constexpr int kShortTextCapacity = 50;    // title / value / change
constexpr int kProxyTextCapacity = 100;
constexpr uint32_t kPageChunkMax = 100000;  // most bytes one read places in the PageBuffer
constexpr int kUrlBufferCapacity = 100;
constexpr int kNumberBufferSize = 56;
constexpr int kOptionsPageCount = 12;  // the options dialog's tabs: About, Item1-Item10, Time

// First anchor of a row's scan. A row of any other kind is never fetched.
enum ScanKind : int32_t {
  TableAnchor = 0,       // a "<table" tag, letters in any case
  TradeLabelAnchor = 1,  // the text "Last T", exactly
  TextAnchor = 2,        // an anchor text of the user's (overrides only): see TextRecipe
};

// One catalogue row. Same record shape as ItemSlot: eight int32, then one long and
// three short UTF-16 texts.
struct QuoteSource {
  ScanKind scanKind;
  int32_t digitCap;             // most bytes kept of value and change; rows 1-3: set per refresh
  int32_t columnWidth;          // grid column in units of 2/3 font size; rows 1-3: 0
  int32_t anchorOrdinal;        // which first anchor opens the way to the value
  int32_t valueCellOrdinal;     // which <td after the anchor is the value cell
  int32_t valueTagEndOrdinal;   // which '>' from the value cell on precedes the value
  int32_t changeCellOrdinal;    // which <td after the value is the change cell; 0: none
  int32_t changeTagEndOrdinal;  // which '>' from the change cell on precedes the change
  char16_t url[kLongTextCapacity];  // full address; rows 1-3: prefix for the slot's code
  char16_t title[kShortTextCapacity];
  char16_t unusedText1[kShortTextCapacity];
  char16_t unusedText2[kShortTextCapacity];
};

// One display item. Its source row lives in PluginState::sourceIndex.
struct ItemSlot {
  int32_t unused0;
  int32_t columnChoice;  // "Column:" list position; gives a stock row's digit cap
  int32_t widthChoice;   // "Width:" list position; a stock item's column width
  int32_t unused3[5];
  char16_t code[kLongTextCapacity];     // stock code typed under "No.:"
  char16_t title[kShortTextCapacity];   // name typed under "Name:"
  char16_t value[kShortTextCapacity];   // last value taken from the page or the registry
  char16_t change[kShortTextCapacity];  // last change, or "-"
};

static_assert(sizeof(QuoteSource) == 8 * 4 + (200 + 3 * 50) * 2);
static_assert(sizeof(ItemSlot) == sizeof(QuoteSource));
static_assert(offsetof(ItemSlot, columnChoice) == offsetof(QuoteSource, digitCap));
static_assert(offsetof(ItemSlot, widthChoice) == offsetof(QuoteSource, columnWidth));
static_assert(offsetof(ItemSlot, code) == offsetof(QuoteSource, url));
static_assert(offsetof(ItemSlot, title) == offsetof(QuoteSource, title));

// The text kind's recipe: an anchor and which occurrence of its first part, counted
// from the top of the body, leads to the value; a second one, on rows 1-17, to the
// change. An anchor is one to four parts: each later part is the first occurrence after
// the end of the part before, beginning within kPartGapMax bytes of it. Each number
// starts at the first digit after the last part's end.
constexpr int kAnchorTextMax = 64;                   // characters of one part
constexpr int kAnchorBytesMax = 4 * kAnchorTextMax;  // its UTF-8 form
constexpr int kAnchorPartsMax = 4;
constexpr int kPartGapMax = 512;                     // bytes from a part's end to the next part
constexpr int kNumberLeadMax = 64;                   // bytes, whitespace aside, from an anchor to its number

struct TextAnchorRecipe {
  unsigned char bytes[kAnchorPartsMax * kAnchorBytesMax];  // the parts as UTF-8, back to back
  int32_t length;                        // bytes of all parts; 0: no such anchor
  int32_t occurrence;                    // of the first part, 1-100000
  int32_t partCount;                     // 1-4 when there is an anchor
  int32_t partEnd[kAnchorPartsMax];      // where each part's bytes end
};

struct TextRecipe {
  TextAnchorRecipe value;
  TextAnchorRecipe change;  // length 0: the change is not sought
  bool overridden;          // the row's recipe is a stored override: a cut counts only when it is a number
};

// Where the text kind's reading of one number stands, across the chunks of one body.
struct TextCut {
  int32_t phase;        // TextPhase (scan_walk.h)
  int32_t count;        // occurrences of the first part so far
  int32_t part;         // the part sought now
  uint32_t gapEnd;      // a later part: the last stream offset at which it may begin
  int32_t rareIndex;    // the part's byte that the search looks for first
  unsigned char pairEnd[256];  // where the part's pairs end, by their hash (parts of 4 bytes or more)
  int32_t shiftLast;           // the window's move after a comparison at the part's own last pair
  int32_t carryLength;  // the stream's last bytes, for a part across a chunk boundary
  unsigned char carry[kAnchorBytesMax - 1];
  int32_t lead;         // bytes other than whitespace passed since the anchor's end
  unsigned char recent[4];  // the last four bytes passed, for a sign and a separator before the first digit
  int32_t partial;      // bytes of a multi-byte separator seen so far (0-2)
  unsigned char partialFirst;  // its lead byte
  char16_t pending;     // a separator that belongs to the number only if a digit follows
  int32_t keptCount;
  char16_t kept[10];    // the number as the slot will hold it
};

struct TextScan {
  TextCut value;
  TextCut change;
  uint32_t streamOffset;  // bytes of the body before the current chunk
};

struct PluginSettings {
  int32_t fontSizeIndex;    // into FontSizeTable
  int32_t downloadEnabled;  // automatic download on (non-zero) or off
  int32_t startIndex;       // window opens at hour 7 + startIndex
  int32_t endIndex;         // window closes at hour 15 + endIndex
  int32_t periodIndex;      // 10, 30 or 60 ticks
  int32_t proxyType;        // last read from the Connection Manager; 0: direct
  char16_t proxyText[kProxyTextCapacity];
};

// A rectangle in pixels of the item window: right and bottom exclusive, as a Win32 RECT.
struct PixelRect {
  int32_t left, top, right, bottom;
};

// Where one slot's three texts are drawn.
struct ItemLayout {
  PixelRect titleRect;
  PixelRect valueRect;
  PixelRect changeRect;
};

// The whole of the plug-in's state: allocated statically, shared by the item window,
// the options dialog and the refresh, on the host's one user-interface thread. It is
// zero-initialised storage; the catalogue rows, the font sizes and slotCount are
// written into it when the module is loaded, from the compact built-in table.
struct PluginState {
  QuoteSource SourceCatalogue[kCatalogueRows];  // rows in use: built-in, any overrides laid over
  TextRecipe TextRecipes[kCatalogueRows];       // the anchors of the rows whose kind is TextAnchor
  int32_t FontSizeTable[kFontSizeCount];        // font sizes in pixels, 5 to 12
  int32_t slotCount;                            // 10, never changed
  int32_t sourceIndex[kSlotCapacity];           // catalogue row of each slot; 0: "No Display"
  ItemSlot slots[kSlotCapacity];
  PluginSettings settings;

  ItemLayout layout[kSlotCapacity];  // the grid, from ComputeLayout
  int32_t lineCount;                 // text lines the grid needs, at least 2
  int32_t screenWidth;               // pixels, taken when the item window is created; 0 before

  // The options dialog while it runs (Win32 handles, opaque as the module's below).
  void* optionsTabControl;                // its tab strip, control 1040
  void* optionsPages[kOptionsPageCount];  // its pages, by tab position

  // Where a person or the time of day would otherwise be needed; tests put their own
  // here. Null: the platform's (GetLocalTime's hour, MessageBoxW).
  int32_t (*localHourHook)();
  int32_t (*messageBoxHook)(void* owner, const char16_t* text, const char16_t* caption, uint32_t type);

  // The item window (Win32 handles, kept opaque so that the core needs no <windows.h>).
  void* moduleInstance;     // the DLL's module
  bool firstQueryPending;   // the next height query reports the height
  int32_t minuteCount;      // automatic download: ticks since the last automatic refresh
  bool inWindow;            // the previous tick came inside the download hours

  char PageBuffer[kPageChunkMax + 1];  // one chunk of a page and its terminator
  uint32_t bytesRead;                  // bytes the last read placed in PageBuffer
  char16_t UrlBuffer[kUrlBufferCapacity];  // composed address of a stock row
  char NumberBuffer[kNumberBufferSize];    // a cut number before its conversion
  TextScan textScan;                       // the text kind's reading of the current body
  // An override row's cuts, before the number check lets them into the slot.
  char16_t cutValue[kShortTextCapacity];
  char16_t cutChange[kShortTextCapacity];
  // Whether each slot's last refresh attempt failed to renew a number its recipe seeks;
  // painting draws such a slot's value and change gray. False at load: nothing tried yet.
  bool slotStale[kSlotCapacity];
  // What each slot's last attempt came to (RefreshOutcome), for the refresh report; with
  // it WinINet's error where the download failed. NotTried at load.
  uint8_t slotOutcome[kSlotCapacity];
  uint32_t slotError[kSlotCapacity];
  uint8_t sought;       // the current attempt: numbers its recipe seeks (1 value, 2 change)
  uint8_t unrenewed;    // of them, those not yet cut (likewise)
  uint8_t refusedCuts;  // of them, those whose cut the number check refused (likewise)
  uint32_t refreshReportMessage;  // the registered "TodayItemRefreshReport", 0 until registered
};

extern PluginState g;

// FillBuiltInRow (catalogue_table.h) out of line: the built-in table stands once in the
// module, here, rather than once in every file that fills a row.
void CopyBuiltInRow(int32_t row, QuoteSource& out);

// Puts the block back into the state the DLL is loaded with: everything zero but the
// catalogue (the built-in rows), the font sizes and slotCount.
void ResetPluginState();
