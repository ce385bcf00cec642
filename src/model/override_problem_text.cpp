// The tool's English texts for the problems of a source override. A file of its own,
// so that the plug-in, which shows none of them, carries none of them.
#include "model/source_override.h"

// Each text is a predicate without its subject, so the caller puts the name of the piece before
// it. The result is a string literal, never to be freed. The limits are written out by hand and
// must change together with the checks in source_override.cpp.
const char* OverrideProblemText(OverrideProblem problem) {
  switch (problem) {
    case OverrideProblem::None: return "is valid";
    case OverrideProblem::WrongType: return "has the wrong type";
    case OverrideProblem::WrongSize: return "has the wrong size";
    // Also the answer for an empty value and for a zero unit in the middle of a single text.
    case OverrideProblem::Unterminated: return "is not a text ending with its one terminator";
    case OverrideProblem::BadScheme: return "does not start with http:// or https://";
    case OverrideProblem::AddressTooLong: return "is longer than the row's address field";
    case OverrideProblem::AddressNotAscii:
      return "holds a character outside printable ASCII (a space, a control character or a letter outside ASCII)";
    case OverrideProblem::UnknownKind: return "is none of \"table\", \"trade\" and \"text\"";
    // With the kind "text" a list such as "1,2,3" gets past this and ends as BadOccurrences; with
    // the other kinds it ends here.
    case OverrideProblem::BadOrdinals: return "is not five whole numbers separated by commas";
    case OverrideProblem::BadOccurrences:
      return "is not one occurrence, or two with a change anchor, separated by a comma";
    case OverrideProblem::OrdinalRange: return "has an ordinal outside its range";
    case OverrideProblem::CapRange: return "is outside 1-9";
    case OverrideProblem::CapOnStockRow: return "is not taken on the stock rows 1-3";
    case OverrideProblem::BadRow: return "is for a row outside 1-45";
    case OverrideProblem::AnchorEmpty: return "is empty or has an empty part";
    // The limit holds for each part, and a surrogate pair counts as one character.
    case OverrideProblem::AnchorTooLong: return "is longer than 64 characters";
    case OverrideProblem::AnchorControl: return "holds a control character or a lone surrogate";
    case OverrideProblem::ChangeAnchorOnRateRow: return "is not taken on the rate rows 18-45, which have no change";
    case OverrideProblem::AnchorWithoutText: return "is taken only with the kind \"text\"";
    case OverrideProblem::MissingAnchor: return "is missing: the kind \"text\" needs it";
    case OverrideProblem::MissingOccurrences: return "is missing: the kind \"text\" needs the occurrence of each anchor";
    case OverrideProblem::TooManyParts: return "has more than four parts";
  }
  // The switch has no default, so a compiler can warn of an enumerator without a case; only a
  // value that has none gets here.
  return "is invalid";
}
