// Projection parameters: filters, values, the parameter array, links and the
// distortion specification, and the registration of their stream readers.
#include "ProjectionParameters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>

#include "Formatting.h"
#include "ParserString.h"
#include "ProjectionFactory.h"

namespace {

// The texts fill ^1 and ^2 of the message. Because this never returns, the readers below can use a
// pointer or code straight after the test that guards it.
[[noreturn]] void ThrowBadRecord(const char* text, const UTF8String& a1 = UTF8String(),
                                 const UTF8String& a2 = UTF8String()) {
  throw Formatting::Exception(UTF8String(text), a1, a2);
}

const char kBadClass[] = "Error reading object stream.  Found ClassID(^1) but expected ClassID(^2).";

UTF8String Text(const char* text) { return UTF8String(text); }
UTF8String Text(const ClassID& id) { return UTF8String(id.Units()); }

void AppendCharacter(UTF8String& s, uint32_t c) { AppendUTF8(s.MutableUnits(), c); }

// Skips blanks; whether the text ends there.
bool AtEndAfterBlanks(ParserString& text) {
  // The mark stays behind the blanks whatever the answer. A caller that must give back its
  // starting place has to hold the mark before calling this.
  text.StripWhitespace();
  return text.EndOfMark();
}

// Exactly the (ASCII) word at the mark, without skipping blanks.
bool MatchWord(ParserString& text, const char* word) {
  HoldParserMark hold(&text);
  for (const char* c = word; *c; ++c) {
    if (text.EndOfMark() || text.TopChar() != static_cast<unsigned char>(*c)) {
      // Going back matters when several spellings are tried in turn: "TRUE" tried as "True"
      // matches the T and fails on the R, and the next try must start at the T again. What follows
      // a matched word is not looked at.
      hold.Backup();
      return false;
    }
    text.IncrementMark();
  }
  return true;
}

// Collects the characters up to one for which stop is true, or up to the end.
template <class Stop>
UTF8String Collect(ParserString& text, Stop stop) {
  UTF8String collected;
  // The character that stops the loop is left at the mark. Callers test EndOfMark afterwards to
  // tell a found delimiter from a text that ran out, then step over the delimiter themselves.
  while (!text.EndOfMark() && !stop(text.TopChar())) {
    AppendCharacter(collected, text.TopChar());
    text.IncrementMark();
  }
  return collected;
}

// Blanks, then a text between double quotes; the mark is restored on failure.
bool RetrieveQuoted(ParserString& text, UTF8String* out) {
  HoldParserMark hold(&text);
  text.StripWhitespace();
  if (!IsLeftQuote(text.TopChar())) {
    hold.Backup();
    return false;
  }
  text.IncrementMark();
  // The first closing quote ends the text; there is no escape for a quote inside it.
  UTF8String collected = Collect(text, IsRightQuote);
  // An unclosed quote fails here, before *out is written, so the caller's string keeps its
  // content.
  if (text.EndOfMark()) {
    hold.Backup();
    return false;
  }
  text.IncrementMark();
  *out = collected;
  return true;
}

UTF8String Quoted(const UTF8String& s) { return UTF8String("\"") + s + UTF8String("\""); }

// A number as vrm::ParseScalar reads it, whose integer digits may also be grouped
// as UnparseScalar groups them: each "," followed by exactly three digits.
bool ParseGroupedScalar(ParserString& text, double* out) {
  HoldParserMark start(&text);
  text.StripWhitespace();
  // Sign and digits are collected without the commas, and the result is parsed as a plain number.
  // For "1,234.5" this holds "1234" when the groups end, the joined text is "1234.5", and the
  // original mark is then moved on by the two characters of ".5".
  std::u32string integer;
  if (IsMinus(text.TopChar()) || IsPlus(text.TopChar())) {
    integer += static_cast<char32_t>(text.TopChar());
    text.IncrementMark();
  }
  bool digits = false, grouped = false;
  while (IsDigit(text.TopChar())) {
    integer += static_cast<char32_t>(text.TopChar());
    text.IncrementMark();
    digits = true;
  }
  while (digits && IsVectorSeparator(text.TopChar())) {
    HoldParserMark comma(&text);
    text.IncrementMark();
    std::u32string group;
    // Up to four digits are read so that a group that is too long shows itself: "1,2345" yields
    // four and is refused as a group, just as "1,23" is with two. The mark then returns to the
    // comma, which remains available as a separator.
    while (group.size() < 4 && IsDigit(text.TopChar())) {
      group += static_cast<char32_t>(text.TopChar());
      text.IncrementMark();
    }
    if (group.size() != 3) {
      comma.Backup();
      break;
    }
    integer += group;
    grouped = true;
  }
  if (!grouped) {
    // Without a valid group the whole text goes to the ordinary parser from its start, so "1,23"
    // is read as 1 with ",23" left over.
    start.Backup();
    return vrm::ParseScalar(text, out);
  }
  // The fraction, exponent or percent sign that may follow the last group.
  HoldParserMark rest(&text);
  std::u32string joined = integer;
  while (!text.EndOfMark()) {
    joined += static_cast<char32_t>(text.TopChar());
    text.IncrementMark();
  }
  // The joined copy took everything up to the end of the text, which may hold far more than the
  // number. The mark returns to just after the last group before the part really used is counted.
  rest.Backup();
  UTF8String utf8;
  utf8.ConvertFrom(UTF32String(joined));
  ParserString number(utf8);
  double value;
  if (!vrm::ParseScalar(number, &value)) {
    start.Backup();
    return false;
  }
  // number's mark counts characters of the joined text. The sign and digits in integer were
  // already passed in the original, so just the difference is left to skip. Commas do not enter
  // the sum, because they were passed along with their groups.
  text.IncrementMark(static_cast<int>(number.GetMark() - static_cast<int64_t>(integer.size())));
  *out = value;
  return true;
}

double Wrap(double v, double half) {
  const double period = 2 * half;
  // Values already within -half..half stay untouched, both ends included. With half = 180, 190
  // becomes -170 and -190 becomes 170, while 180 stays 180 and 540 becomes -180.
  if (std::fabs(v) > half) v -= period * std::floor((v + half) / period);
  return v;
}

}  // namespace

// ===========================================================================
// Filters

bool BooleanFilter::Verify(const bool&) const { return true; }
// The pattern of the scalar filters: the one-argument form judges, and this form also writes a
// usable result in either case, the value itself or a fixed substitute. The return value tells
// which of the two was written.
bool BooleanFilter::Verify(const bool& value, bool* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : true;
  return ok;
}

// The bound is exclusive: 0x1FFFFE is the largest value accepted. A refused character is replaced
// by 1 in the correcting form.
bool CharacterFilter::Verify(const uint32_t& value) const { return value < 0x1FFFFF; }
bool CharacterFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 1;
  return ok;
}

bool WholeFilter::Verify(const uint32_t&) const { return true; }
bool WholeFilter::Verify(const uint32_t& value, uint32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0;
  return ok;
}

bool IntegerFilter::Verify(const int32_t&) const { return true; }
bool IntegerFilter::Verify(const int32_t& value, int32_t* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0;
  return ok;
}

bool StringFilter::Verify(const UTF8String&) const { return true; }
bool StringFilter::Verify(const UTF8String& value, UTF8String* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : UTF8String();
  return ok;
}

// The exact type is compared, so a filter of a class derived from RealFilter, which may have a
// narrower range, does not count as equal when passed as other.
bool RealFilter::operator==(const RealFilter& other) const { return typeid(other) == typeid(RealFilter); }
bool RealFilter::Verify(const double& value) const { return !std::isnan(value); }
bool RealFilter::Verify(const double& value, double* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : 0.0;
  return ok;
}

// Both ends belong to the range. A NaN fails both comparisons and is refused without a test of its
// own.
bool ParametricFilter::Verify(const double& value) const { return value >= 0 && value <= 1; }

bool DegreesFilter::Verify(const vrm::Degrees& value) const { return !std::isnan(value.Value()); }
// An accepted angle may still be changed: it is wrapped into -180..180, so 190 returns true and
// stores -170. A caller that needs the angle as given must not read it back from corrected.
bool DegreesFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? vrm::Degrees(Wrap(value.Value(), 180)) : vrm::Degrees(0);
  return ok;
}

bool RadiansFilter::Verify(const vrm::Radians& value) const { return !std::isnan(value.Value()); }
// Works as for degrees, with pi as the half turn.
bool RadiansFilter::Verify(const vrm::Radians& value, vrm::Radians* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? vrm::Radians(Wrap(value.Value(), vrm::pi)) : vrm::Radians(0);
  return ok;
}

// A point passes when normalizing it leaves it the same place. Height and latitude must come back
// identical, which also refuses NaN in either, since NaN differs from itself. Longitudes are
// compared after wrapping, so whole turns do not matter.
bool SphericalFilter::Verify(const SphericalDegrees& value) const {
  SphericalDegrees normal = value;
  normal.Normalize();
  const double a = WrapLongitudeDegrees(normal.longitude), b = WrapLongitudeDegrees(value.longitude);
  if (normal.height != value.height || normal.latitude != value.latitude) return false;
  if (a == b) return true;
  // -180 and 180 are the same meridian, and the two may come back with opposite signs.
  if (std::fabs(a) == 180 && std::fabs(b) == 180) return true;
  // At a pole every longitude names the same point, so a difference there is accepted as long as
  // both are numbers.
  return std::fabs(value.latitude) == 90 && !std::isnan(a) && !std::isnan(b);
}
bool SphericalFilter::Verify(const SphericalDegrees& value, SphericalDegrees* corrected) const {
  const bool ok = Verify(value);
  // Unlike the scalar filters, there is no substitute point: a refused value leaves *corrected as
  // it was. CartesianFilter does the same.
  if (ok) *corrected = value;
  return ok;
}

bool CartesianFilter::Verify(const Vector2& value) const { return !std::isnan(value.x) && !std::isnan(value.y); }
bool CartesianFilter::Verify(const Vector2& value, Vector2* corrected) const {
  const bool ok = Verify(value);
  if (ok) *corrected = value;
  return ok;
}

bool StandardParallelFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const StandardParallelFilter*>(&other) != nullptr;
}
// The poles are excluded: 89.9 passes and 90 does not. NaN fails the comparison as well.
bool StandardParallelFilter::Verify(const vrm::Degrees& value) const { return std::fabs(value.Value()) < 90; }
// The angle is not wrapped first, as DegreesFilter would do: 300 is refused and replaced by 45
// instead of becoming -60.
bool StandardParallelFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : vrm::Degrees(45);
  return ok;
}

bool StandardParallelWithPolesFilter::operator==(const DegreesFilter& other) const {
  return dynamic_cast<const StandardParallelWithPolesFilter*>(&other) != nullptr;
}
// Differs from the filter above in admitting exactly 90 and -90; the substitute for a refused
// angle is again 45.
bool StandardParallelWithPolesFilter::Verify(const vrm::Degrees& value) const {
  return std::fabs(value.Value()) <= 90;
}
bool StandardParallelWithPolesFilter::Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const {
  const bool ok = Verify(value);
  *corrected = ok ? value : vrm::Degrees(45);
  return ok;
}

// ===========================================================================
// The value base

ProjectionParameterValue::~ProjectionParameterValue() = default;

ProjectionParameterValue::ProjectionParameterValue(const UTF8String& title, ProjectionParameterTypes type)
    : fType(type), fTitle(title) {}

// Reads the common head of a value record in the order PersistToImpl writes it: version, type
// code, title, version. The derived class passes the type it expects, so a record of another type
// stops here, before its fields are misread as this one's.
ProjectionParameterValue::ProjectionParameterValue(PersistIStream& is, ProjectionParameterTypes type) : fType(type) {
  ReadAndCheckVersion(is);
  unsigned short code;
  is >> code;
  if (code != static_cast<uint32_t>(type))
    ThrowBadRecord("Error reading object stream.  Found parameter type ^1 but expected type ^2.",
                   Formatting::Unsigned(code), Formatting::Unsigned(static_cast<uint32_t>(type)));
  is >> fTitle;
  ReadAndCheckVersion(is);
}

void ProjectionParameterValue::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3);
  os << static_cast<unsigned short>(fType);
  os << fTitle;
  // The second version closes the common head. The reading constructor expects it, and leaving it
  // out would shift every field that a derived class writes after it.
  os << PersistObjectVersion(kPersistVersion3);
}

void ProjectionParameterValue::SetTitle(const UTF8String& title) { fTitle = title; }
UTF8String ProjectionParameterValue::GetTitle() const { return fTitle; }
ProjectionParameterTypes ProjectionParameterValue::GetType() const { return fType; }
UTF8String ProjectionParameterValue::GetTypeName() const { return TypeName(fType); }

UTF8String ProjectionParameterValue::TypeName(ProjectionParameterTypes type) {
  // Indexed by type code.
  static const char* const kNames[] = {
      "nil", "UTF8String", "boolean", "arc_distance", "spherical_point", "characterParameter",
      "wholeParameter", "integer", "real", "degrees", "radians", "latitude", "longitude", "cartesian",
      "enumeration", "union", "UTF8String"};
  // The names are more than display text: the choice values write them before "{" and expect them
  // again on reading, and MatchParameters compares them. A code beyond the table gives an empty
  // name.
  const auto index = static_cast<uint32_t>(type);
  return UTF8String(index < std::size(kNames) ? kNames[index] : "");
}

// Reads the leading digits of the text: "12" gives 12, "7x" gives 7, and an empty text gives 0.
// The none value is used when there is no text at all.
unsigned char ProjectionParameterValue::PrecisionOf(const std::optional<UTF8String>& precision, unsigned char none) {
  if (!precision) return none;
  unsigned value = 0;
  for (char c : precision->Units()) {
    if (c < '0' || c > '9') break;
    // Capping at every step keeps the product small however many digits follow, so "300" gives 255
    // and the final cast loses nothing.
    value = std::min(255u, value * 10 + static_cast<unsigned>(c - '0'));
  }
  return static_cast<unsigned char>(value);
}

// ===========================================================================
// Filtered values

namespace {

// The filtered value template picks one of these overloads by its value type. Each must write the
// same fields, in the same order and width, as the ReadValue overload for that type reads.
void WriteValue(PersistOStream& os, const UTF8String& v) { os << v; }
void WriteValue(PersistOStream& os, bool v) { os << v; }
void WriteValue(PersistOStream& os, uint32_t v) { os << static_cast<unsigned int>(v); }
void WriteValue(PersistOStream& os, int32_t v) { os << static_cast<int>(v); }
void WriteValue(PersistOStream& os, double v) { os << v; }
void WriteValue(PersistOStream& os, const vrm::Degrees& v) { os << v.Value(); }
void WriteValue(PersistOStream& os, const vrm::Radians& v) { os << v.Value(); }
// The height is not stored; ReadValue sets it to 0.
void WriteValue(PersistOStream& os, const SphericalDegrees& v) { os << v.latitude << v.longitude; }
void WriteValue(PersistOStream& os, const Vector2& v) { os << v.x << v.y; }

void ReadValue(PersistIStream& is, UTF8String& v) { is >> v; }
void ReadValue(PersistIStream& is, bool& v) { is >> v; }
void ReadValue(PersistIStream& is, uint32_t& v) { is >> v; }
void ReadValue(PersistIStream& is, int32_t& v) { is >> v; }
void ReadValue(PersistIStream& is, double& v) { is >> v; }
template <class Angle>
void ReadAngle(PersistIStream& is, Angle& v) {
  // Angles are stored as bare numbers in their own unit. They are read into a double and then
  // wrapped in the angle type.
  double d;
  is >> d;
  v = Angle(d);
}
void ReadValue(PersistIStream& is, vrm::Degrees& v) { ReadAngle(is, v); }
void ReadValue(PersistIStream& is, vrm::Radians& v) { ReadAngle(is, v); }
void ReadValue(PersistIStream& is, SphericalDegrees& v) {
  double latitude, longitude;
  is >> latitude >> longitude;
  v = SphericalDegrees(latitude, longitude, 0);
}
void ReadValue(PersistIStream& is, Vector2& v) {
  double x, y;
  is >> x >> y;
  v = Vector2(x, y);
}

// A filter record of the value's filter class or one derived from it.
template <class Filter>
std::shared_ptr<Filter> ReadFilter(PersistIStream& is) {
  // The object is built from the class named in the stream, so a filter derived from the expected
  // class is restored as itself. The unique_ptr keeps it until the cast has succeeded, because the
  // error path still reads its class and then throws.
  std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
  auto* filter = dynamic_cast<Filter*>(object.get());
  if (!filter) ThrowBadRecord(kBadClass, Text(object->GetClassID()), Text(Filter::ClassName()));
  // Ownership passes to the shared_ptr on the next line. Without the release both pointers would
  // delete the object.
  object.release();
  return std::shared_ptr<Filter>(filter);
}

}  // namespace

// Restores the head, the filter and the value, in that order. The filter must come first, as it
// does in the stream and because the value is handed to its Update at the end.
template <class Derived, class Filter, ProjectionParameterTypes Code>
FilteredParameterValue<Derived, Filter, Code>::FilteredParameterValue(PersistIStream& is)
    : ProjectionParameterValue(is, Code), fValue() {
  // Boolean values do not store their filter.
  if constexpr (Code == ProjectionParameterTypes::Boolean) fFilter = std::make_shared<Filter>();
  else fFilter = ReadFilter<Filter>(is);
  ReadValue(is, fValue);
  fFilter->Update(fValue);
}

// The Boolean exception must match the reading constructor: the stream has no sign of a left-out
// filter, so a change on one side alone would shift the fields that follow.
template <class Derived, class Filter, ProjectionParameterTypes Code>
void FilteredParameterValue<Derived, Filter, Code>::PersistToImpl(PersistOStream& os) const {
  ProjectionParameterValue::PersistToImpl(os);
  if constexpr (Code != ProjectionParameterTypes::Boolean) fFilter->PersistTo(os);
  WriteValue(os, fValue);
}

// ---- Nil and static text

NilParameterValue::NilParameterValue(const UTF8String& title)
    : ProjectionParameterValue(title, ProjectionParameterTypes::Nil) {}
NilParameterValue::NilParameterValue(PersistIStream& is) : ProjectionParameterValue(is, ProjectionParameterTypes::Nil) {}
// Consumes nothing and succeeds, which matches the empty text that Store gives.
bool NilParameterValue::Retrieve(ParserString&) { return true; }
UTF8String NilParameterValue::Store(const std::optional<UTF8String>&) const { return UTF8String(); }
std::shared_ptr<ProjectionParameterValue> NilParameterValue::Clone() const {
  return std::make_shared<NilParameterValue>(*this);
}
// Here, as in the other comparisons written out in this code, the title takes no part. The type
// code is compared first and the cast then confirms the class.
bool NilParameterValue::operator==(const ProjectionParameterValue& other) const {
  return other.GetType() == GetType() && dynamic_cast<const NilParameterValue*>(&other);
}

StaticTextParameterValue::StaticTextParameterValue(const UTF8String& title, const UTF8String& text)
    : ProjectionParameterValue(title, ProjectionParameterTypes::StaticText), fText(text) {}
StaticTextParameterValue::StaticTextParameterValue(PersistIStream& is)
    : ProjectionParameterValue(is, ProjectionParameterTypes::StaticText) {
  is >> fText;
}
void StaticTextParameterValue::PersistToImpl(PersistOStream& os) const {
  ProjectionParameterValue::PersistToImpl(os);
  os << fText;
}
bool StaticTextParameterValue::Retrieve(ParserString& text) {
  // The quoted text that Store wrote is read past and dropped, so the parser can go on to the next
  // value while fText stays as it was.
  UTF8String dropped;
  return RetrieveQuoted(text, &dropped);
}
UTF8String StaticTextParameterValue::Store(const std::optional<UTF8String>&) const { return Quoted(fText); }
std::shared_ptr<ProjectionParameterValue> StaticTextParameterValue::Clone() const {
  return std::make_shared<StaticTextParameterValue>(*this);
}
bool StaticTextParameterValue::operator==(const ProjectionParameterValue& other) const {
  return other.GetType() == GetType() && dynamic_cast<const StaticTextParameterValue*>(&other);
}
bool StaticTextParameterValue::Set(const UTF8String& text) {
  fText = text;
  return true;
}

// ---- String, boolean, character, whole, integer

bool StringParameterValue::Retrieve(ParserString& text) {
  // Read into a local first: without a complete quoted text, fValue keeps its old content.
  UTF8String read;
  if (!RetrieveQuoted(text, &read)) return false;
  return fFilter->Verify(read, &fValue);
}
UTF8String StringParameterValue::Store(const std::optional<UTF8String>&) const { return Quoted(fValue); }

bool BooleanParameterValue::Retrieve(ParserString& text) {
  // In the first loop the assignment doubles as the answer, since it yields true. For the false
  // words it would yield false and report a failure, so there the two are separate statements.
  for (const char* word : {"true", "True", "TRUE"})
    if (MatchWord(text, word)) return fValue = true;
  for (const char* word : {"false", "False", "FALSE"})
    if (MatchWord(text, word)) {
      fValue = false;
      return true;
    }
  return false;
}
UTF8String BooleanParameterValue::Store(const std::optional<UTF8String>&) const {
  return UTF8String(fValue ? "True" : "False");
}
bool BooleanParameterValue::Set(const bool& value) {
  // The one-argument Verify is used so that a refused value leaves fValue alone instead of putting
  // the filter's substitute in its place.
  const bool ok = fFilter->Verify(value);
  if (ok) fValue = value;
  return ok;
}

bool CharacterParameterValue::Retrieve(ParserString& text) { return fFilter->Verify(text.TopChar(), &fValue); }
UTF8String CharacterParameterValue::Store(const std::optional<UTF8String>&) const {
  UTF8String s;
  AppendCharacter(s, fValue);
  return s;
}
bool CharacterParameterValue::Read(const UTF8String& text) {
  ParserString parser(text);
  uint32_t c;
  // A blank is itself a possible value. A text made of blanks alone resets the mark and takes its
  // first character, so " " reads as a blank; otherwise the blanks around one character are
  // ignored. " x " gives x, and "xy" is refused.
  if (AtEndAfterBlanks(parser)) {
    if (text.empty()) return false;
    parser.ResetMark();
    c = parser.TopChar();
  } else {
    c = parser.TopChar();
    parser.IncrementMark();
    if (!AtEndAfterBlanks(parser)) return false;
  }
  return fFilter->Verify(c, &fValue);
}
UTF8String CharacterParameterValue::Write() const { return Store(); }

namespace {

// A decimal number within the range of T; a number outside it fails with the mark restored.
template <class T>
bool ParseInRange(ParserString& text, T* out) {
  // The number is parsed in the widest type and then compared with the range of T, so nothing
  // wraps around. For a 32-bit unsigned T, "4294967296" parses as a number but is refused, and the
  // mark goes back to its start.
  HoldParserMark hold(&text);
  if constexpr (std::is_signed_v<T>) {
    long long n;
    if (!ParseInteger(text, &n)) return false;
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
      hold.Backup();
      return false;
    }
    *out = static_cast<T>(n);
  } else {
    unsigned long long n;
    if (!ParseWhole(text, &n)) return false;
    if (n > std::numeric_limits<T>::max()) {
      hold.Backup();
      return false;
    }
    *out = static_cast<T>(n);
  }
  return true;
}

// A number at the mark, stored through the filter; true whatever the filter's verdict.
template <class T, class Filter>
bool RetrieveNumber(ParserString& text, const Filter& filter, T* stored) {
  // The verdict concerns the value, not the text: once a number in range was read, the mark stays
  // behind it and stored holds whatever the filter wrote.
  T value;
  if (!ParseInRange(text, &value)) return false;
  filter.Verify(value, stored);
  return true;
}

// A whole text holding one number and blanks, through the value's filter.
template <class T, class Filter>
bool ReadNumber(const UTF8String& text, const Filter& filter, T* stored) {
  ParserString parser(text);
  T value;
  // The tests run left to right, and the last one refuses leftovers: "12 " is read and "12x" is
  // not. Up to this point stored has not been touched.
  if (!ParseInRange(parser, &value) || !AtEndAfterBlanks(parser)) return false;
  // Here the filter's verdict is the answer, unlike in RetrieveNumber.
  return filter.Verify(value, stored);
}

}  // namespace

bool WholeParameterValue::Retrieve(ParserString& text) { return RetrieveNumber(text, *fFilter, &fValue); }
UTF8String WholeParameterValue::Store(const std::optional<UTF8String>&) const { return UnparseWhole(fValue); }
bool WholeParameterValue::Read(const UTF8String& text) { return ReadNumber(text, *fFilter, &fValue); }
UTF8String WholeParameterValue::Write() const { return Store(); }

bool IntegerParameterValue::Retrieve(ParserString& text) { return RetrieveNumber(text, *fFilter, &fValue); }
UTF8String IntegerParameterValue::Store(const std::optional<UTF8String>&) const { return UnparseInteger(fValue); }
bool IntegerParameterValue::Read(const UTF8String& text) { return ReadNumber(text, *fFilter, &fValue); }
UTF8String IntegerParameterValue::Write() const { return Store(); }

// ---- Real

// A value must survive its own text: "***" and magnitudes that Store cannot write
// are not read.
bool RealParameterValue::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  double value;
  if (!ParseGroupedScalar(text, &value)) return false;
  // The test comes before fValue is set, so a refused number changes neither the value nor the
  // mark.
  if (!vrm::ScalarWritable(value)) {
    hold.Backup();
    return false;
  }
  fValue = value;
  return true;
}
// Twelve is the precision when the caller names none. A given text is cut to its leading digits by
// PrecisionOf.
UTF8String RealParameterValue::Store(const std::optional<UTF8String>& precision) const {
  return Store(PrecisionOf(precision, 12));
}
// Grouping is on, so the text may hold commas, as in "1,234.5". That is why reading goes through
// ParseGroupedScalar and not straight to vrm::ParseScalar.
UTF8String RealParameterValue::Store(unsigned char precision) const { return Write(precision, true); }
bool RealParameterValue::Read(const UTF8String& text) {
  ParserString parser(text);
  double value;
  // The whole text must be one writable number with nothing but blanks after it. The filter comes
  // last, so text that fails here leaves fValue unchanged.
  if (!ParseGroupedScalar(parser, &value) || !vrm::ScalarWritable(value) || !AtEndAfterBlanks(parser)) return false;
  return fFilter->Verify(value, &fValue);
}
UTF8String RealParameterValue::Write(unsigned char precision, bool grouping) const {
  return vrm::UnparseScalar(fValue, precision, grouping);
}

// ---- Angles

namespace {

// Whether Store writes the angle in digits that read back ("***" does not).
bool AngleWritable(const vrm::Radians& angle) { return vrm::ScalarWritable(angle.Value()); }
bool AngleWritable(const vrm::Degrees& angle) { return std::isfinite(angle.Value()); }

}  // namespace

// Reads an angle in one of two forms. After a radian sign the number is in the value's own unit;
// without it the text is read as degrees and converted if the value holds radians, so 180 becomes
// pi. Failure restores the mark from before the blanks.
template <class Derived, class Filter, ProjectionParameterTypes Code, unsigned char DefaultPrecision>
bool AngleParameterValue<Derived, Filter, Code, DefaultPrecision>::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  if (AtEndAfterBlanks(text)) {
    hold.Backup();
    return false;
  }
  // Work goes on in a copy, so a reading that fails halfway or gives an angle Store could not
  // write leaves fValue as it was.
  value_type value = this->fValue;
  bool read;
  if (IsRadian(text.TopChar())) {
    // A number in the value's own unit.
    text.IncrementMark();
    read = value.Retrieve(text);
  } else {
    vrm::Degrees degrees;
    read = degrees.Retrieve(text);
    if constexpr (kRadians) value = vrm::Radians(degrees.Value() * vrm::toRadians);
    else value = degrees;
  }
  if (!read || !AngleWritable(value)) {
    hold.Backup();
    return false;
  }
  this->fValue = value;
  return true;
}

// Radians get a leading sign because Retrieve takes unsigned text for degrees. Angles in degrees
// are written without one.
template <class Derived, class Filter, ProjectionParameterTypes Code, unsigned char DefaultPrecision>
UTF8String AngleParameterValue<Derived, Filter, Code, DefaultPrecision>::Store(unsigned char precision) const {
  if constexpr (kRadians) return UTF8String("\xc2\xae") + Write(precision);
  else return Write(precision);
}

// For a text field that holds nothing else. There is no unit sign to look for here: the text is
// read by the value type itself. The filter then stores its result, so a DegreesFilter turns 190
// into -170.
template <class Derived, class Filter, ProjectionParameterTypes Code, unsigned char DefaultPrecision>
bool AngleParameterValue<Derived, Filter, Code, DefaultPrecision>::Read(const UTF8String& text) {
  ParserString parser(text);
  value_type value;
  if (!value.Retrieve(parser) || !AngleWritable(value) || !AtEndAfterBlanks(parser)) return false;
  return this->fFilter->Verify(value, &this->fValue);
}

template <class Derived, class Filter, ProjectionParameterTypes Code, unsigned char DefaultPrecision>
UTF8String AngleParameterValue<Derived, Filter, Code, DefaultPrecision>::Write(unsigned char precision) const {
  return this->fValue.Store(precision);
}

// ---- Points

bool SphericalPointParameterValue::Retrieve(ParserString& text) { return fValue.Retrieve(text); }
UTF8String SphericalPointParameterValue::Store(const std::optional<UTF8String>& precision) const {
  return fValue.Store(PrecisionOf(precision, 12));
}
bool SphericalPointParameterValue::Read(const UTF8String& latitude, const UTF8String& longitude) {
  ParserString latitudeText(latitude), longitudeText(longitude);
  vrm::DegreesLatitude phi;
  vrm::DegreesLongitude lambda;
  // Both texts are parsed in full before anything is stored, so one bad coordinate leaves the old
  // point whole. The filter can still refuse the pair, and that too leaves fValue unchanged.
  if (!phi.Retrieve(latitudeText) || !lambda.Retrieve(longitudeText)) return false;
  if (!AtEndAfterBlanks(latitudeText) || !AtEndAfterBlanks(longitudeText)) return false;
  return fFilter->Verify(SphericalDegrees(phi.Value(), lambda.Value(), 0), &fValue);
}
void SphericalPointParameterValue::Write(unsigned char precision, UTF8String& latitude, UTF8String& longitude) const {
  latitude = vrm::DegreesLatitude(fValue.latitude).Store(precision);
  longitude = vrm::DegreesLongitude(fValue.longitude).Store(precision);
}

bool CartesianParameterValue::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  // Each way out through fail returns the mark to its place before the leading blanks, so the
  // caller can try another reading of the same text.
  auto fail = [&] {
    hold.Backup();
    return false;
  };
  text.StripWhitespace();
  if (!IsLeftBracket(text.TopChar())) return fail();
  text.IncrementMark();
  // A coordinate that is not a number is passed over up to its delimiter.
  const bool xRead = vrm::ParseScalar(text, &fValue.x);
  // Skipping a bad coordinate lets the rest of the shape be checked. In "[abc, 2]" the scan stops
  // at the comma, y is passed over up to the bracket, and the value becomes NaN for both
  // coordinates.
  if (!xRead) Collect(text, [](unsigned c) { return IsVectorSeparator(c) || IsRightBracket(c); });
  text.StripWhitespace();
  if (!IsVectorSeparator(text.TopChar())) return fail();
  text.IncrementMark();
  // When x was unreadable, y is not parsed at all: the short circuit makes yRead false and its
  // text is skipped as well.
  const bool yRead = xRead && vrm::ParseScalar(text, &fValue.y);
  if (!yRead) Collect(text, IsRightBracket);
  text.StripWhitespace();
  if (!IsRightBracket(text.TopChar())) return fail();
  text.IncrementMark();
  if (xRead && yRead) return true;
  // Reached when the brackets and the comma were in place but a coordinate was not a number. The
  // value is marked as NaN and the call still fails, with the mark restored.
  fValue = Vector2(vrm::Nan, vrm::Nan);
  return fail();
}
UTF8String CartesianParameterValue::Store(const std::optional<UTF8String>& precision) const {
  return Store(PrecisionOf(precision, 12));
}
// Grouping is off because the comma separates the coordinates: "[1,234, 5]" could not be told
// apart when read back, and Retrieve parses without groups.
UTF8String CartesianParameterValue::Store(unsigned char precision) const {
  return UTF8String("[") + vrm::UnparseScalar(fValue.x, precision, false) + UTF8String(", ") +
         vrm::UnparseScalar(fValue.y, precision, false) + UTF8String("]");
}
bool CartesianParameterValue::Read(const UTF8String& x, const UTF8String& y) {
  ParserString xText(x), yText(y);
  Vector2 value;
  // Each coordinate has a text of its own here, so grouped digits are unambiguous and are
  // accepted, matching the grouped form that Write produces.
  if (!ParseGroupedScalar(xText, &value.x) || !ParseGroupedScalar(yText, &value.y)) return false;
  if (!AtEndAfterBlanks(xText) || !AtEndAfterBlanks(yText)) return false;
  return fFilter->Verify(value, &fValue);
}
void CartesianParameterValue::Write(unsigned char precision, UTF8String& x, UTF8String& y) const {
  x = vrm::UnparseScalar(fValue.x, precision, true);
  y = vrm::UnparseScalar(fValue.y, precision, true);
}

// The template members are defined in this source file, so other sources can link to them just for
// the types instantiated here. A new filtered value class needs its own line.
template class FilteredParameterValue<StringParameterValue, StringFilter, ProjectionParameterTypes::String>;
template class FilteredParameterValue<BooleanParameterValue, BooleanFilter, ProjectionParameterTypes::Boolean>;
template class FilteredParameterValue<CharacterParameterValue, CharacterFilter, ProjectionParameterTypes::Character>;
template class FilteredParameterValue<WholeParameterValue, WholeFilter, ProjectionParameterTypes::Whole>;
template class FilteredParameterValue<IntegerParameterValue, IntegerFilter, ProjectionParameterTypes::Integer>;
template class FilteredParameterValue<RealParameterValue, RealFilter, ProjectionParameterTypes::Real>;
template class FilteredParameterValue<SphericalPointParameterValue, SphericalFilter,
                                      ProjectionParameterTypes::SphericalPoint>;
template class FilteredParameterValue<CartesianParameterValue, CartesianFilter, ProjectionParameterTypes::Cartesian>;
// The last argument is the default precision of the text form: 8 for latitude and longitude, 12
// for the other angles.
template class AngleParameterValue<DegreesParameterValue, DegreesFilter, ProjectionParameterTypes::Degrees, 12>;
template class AngleParameterValue<RadiansParameterValue, RadiansFilter, ProjectionParameterTypes::Radians, 12>;
template class AngleParameterValue<LatitudeParameterValue, DegreesFilter, ProjectionParameterTypes::Latitude, 8>;
template class AngleParameterValue<LongitudeParameterValue, DegreesFilter, ProjectionParameterTypes::Longitude, 8>;
template class AngleParameterValue<ArcDistanceParameterValue, DegreesFilter, ProjectionParameterTypes::ArcDistance,
                                   12>;

// ---- Choices

void ParameterChoices::Add(const UTF8String& name, bool checked) {
  // The four lists run in parallel: index i describes the same choice in each, so they must grow
  // together. A new choice starts visible and enabled.
  fNames.push_back(name);
  fChecked.push_back(checked);
  fVisible.push_back(true);
  fEnabled.push_back(true);
}

const UTF8String& ParameterChoices::Name(std::size_t index) const {
  if (index >= Count()) throw std::out_of_range("parameter choice index out of range");
  return fNames[index];
}

bool ParameterChoices::Flag(const std::vector<bool>& flags, std::size_t index) const {
  // The flags are indexed without a check of their own, and all lists have the length of the name
  // list, so this one test covers each of them.
  if (index >= Count()) throw std::out_of_range("parameter choice index out of range");
  return flags[index];
}

void ParameterChoices::SetFlag(std::vector<bool>& flags, std::size_t index, bool on) {
  if (index >= Count()) throw std::out_of_range("parameter choice index out of range");
  flags[index] = on;
}

// Answers the first match, or one past the last index when there is none. Callers test the result
// against Count() before they use it.
std::size_t ParameterChoices::Find(const UTF8String& name) const {
  return static_cast<std::size_t>(std::find(fNames.begin(), fNames.end(), name) - fNames.begin());
}

bool ParameterChoices::operator==(const ParameterChoices& other) const {
  return fNames == other.fNames && fChecked == other.fChecked && fVisible == other.fVisible &&
         fEnabled == other.fEnabled;
}

// Names go first and carry the count; the flags follow list by list without a count of their own.
// The checked flags are written for unions and left out for enumerations, which store a pick
// instead.
void ParameterChoices::Write(PersistOStream& os, bool withChecked) const {
  PersistIOHelpers::SaveStandardContainer(os, fNames, PersistTypeID(PersistTypes::kVector));
  auto flags = [&](const std::vector<bool>& set) {
    for (bool on : set) os << on;
  };
  if (withChecked) flags(fChecked);
  flags(fVisible);
  flags(fEnabled);
}

// withChecked must be what the writer used, because the stream does not record whether the checked
// flags are there.
void ParameterChoices::Read(PersistIStream& is, bool withChecked) {
  PersistIOHelpers::LoadStandardRandomAccessContainer(is, fNames, PersistTypeID(PersistTypes::kVector));
  auto flags = [&](std::vector<bool>& set) {
    // The names are already loaded, so their number tells how many flags to read.
    set.assign(fNames.size(), false);
    for (std::size_t i = 0; i < set.size(); ++i) {
      // Elements of a vector<bool> cannot be bound to a bool reference, so each flag is read into
      // a local and then assigned.
      bool on;
      is >> on;
      set[i] = on;
    }
  };
  // Filled even when the stream holds no checked flags, so that the lists keep equal lengths and
  // == can compare them.
  fChecked.assign(fNames.size(), false);
  if (withChecked) flags(fChecked);
  flags(fVisible);
  flags(fEnabled);
}

namespace {

// Blanks, the type name, blanks and "{"; the mark is restored on failure.
bool RetrieveChoiceOpening(ParserString& text, const UTF8String& typeName) {
  HoldParserMark hold(&text);
  // The type name must stand at the first character that is not blank, as in "enumeration{" or
  // "enumeration {".
  if (AtEndAfterBlanks(text) || !text.IsSubstring(typeName)) {
    hold.Backup();
    return false;
  }
  text.StripWhitespace();
  if (!IsLeftBrace(text.TopChar())) {
    hold.Backup();
    return false;
  }
  text.IncrementMark();
  return true;
}

}  // namespace

EnumerationParameterValue::EnumerationParameterValue(const UTF8String& title)
    : ProjectionParameterValue(title, ProjectionParameterTypes::Enumeration) {}

EnumerationParameterValue::EnumerationParameterValue(PersistIStream& is)
    : ProjectionParameterValue(is, ProjectionParameterTypes::Enumeration) {
  is >> fPick;
  fChoices.Read(is, false);
  // A pick is tested when there are choices to pick from. An empty enumeration accepts any stored
  // pick, and Store then writes an empty name.
  if (fChoices.Count() != 0 && fPick >= fChoices.Count())
    ThrowBadRecord("Error reading object stream.  Found enumeration pick ^1 but only ^2 choices.",
                   Formatting::Unsigned(fPick), Formatting::Unsigned(static_cast<unsigned>(fChoices.Count())));
}

void EnumerationParameterValue::PersistToImpl(PersistOStream& os) const {
  ProjectionParameterValue::PersistToImpl(os);
  // The pick comes before the choices, so the reader can judge it only after both have been read.
  os << fPick;
  fChoices.Write(os, false);
}

bool EnumerationParameterValue::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  if (!RetrieveChoiceOpening(text, GetTypeName())) return false;
  // The name is everything up to the closing brace, blanks included, and must equal a choice
  // exactly.
  const UTF8String name = Collect(text, IsRightBrace);
  if (text.EndOfMark()) {
    hold.Backup();
    return false;
  }
  text.IncrementMark();
  const std::size_t index = fChoices.Find(name);
  // Find gives Count() for an unknown name. The old pick then stays in force.
  if (index >= fChoices.Count()) return false;
  fPick = static_cast<uint16_t>(index);
  return true;
}

UTF8String EnumerationParameterValue::Store(const std::optional<UTF8String>&) const {
  const UTF8String name = fPick < fChoices.Count() ? fChoices.Name(fPick) : UTF8String();
  return GetTypeName() + UTF8String("{") + name + UTF8String("}");
}

std::shared_ptr<ProjectionParameterValue> EnumerationParameterValue::Clone() const {
  return std::make_shared<EnumerationParameterValue>(*this);
}

bool EnumerationParameterValue::operator==(const ProjectionParameterValue& other) const {
  if (other.GetType() != GetType()) return false;
  const auto* same = dynamic_cast<const EnumerationParameterValue*>(&other);
  return same && fPick == same->fPick && fChoices == same->fChoices;
}

EnumerationParameterValue& EnumerationParameterValue::operator+=(const UTF8String& name) {
  // The checked flag plays no part in an enumeration; what is selected is held by fPick alone.
  fChoices.Add(name, false);
  return *this;
}

void EnumerationParameterValue::Pick(uint16_t index) {
  // An index outside the choices is ignored without an error, so a caller that must know has to
  // compare the pick afterwards.
  if (index < fChoices.Count()) fPick = index;
}

UnionParameterValue::UnionParameterValue(const UTF8String& title)
    : ProjectionParameterValue(title, ProjectionParameterTypes::Union) {}

UnionParameterValue::UnionParameterValue(PersistIStream& is)
    : ProjectionParameterValue(is, ProjectionParameterTypes::Union) {
  fChoices.Read(is, true);
}

void UnionParameterValue::PersistToImpl(PersistOStream& os) const {
  ProjectionParameterValue::PersistToImpl(os);
  fChoices.Write(os, true);
}

// Reads the form that Store writes. For "union{A, B}" the first round collects A and stops at the
// comma, the comma and one blank are skipped, the second round collects B, and the third finds the
// brace and succeeds.
bool UnionParameterValue::Retrieve(ParserString& text) {
  HoldParserMark hold(&text);
  auto fail = [&] {
    hold.Backup();
    return false;
  };
  if (!RetrieveChoiceOpening(text, GetTypeName()) || text.EndOfMark()) return fail();
  for (;;) {
    if (IsRightBrace(text.TopChar())) {
      text.IncrementMark();
      return true;
    }
    const UTF8String name = Collect(text, [](unsigned c) { return IsRightBrace(c) || IsVectorSeparator(c); });
    if (text.EndOfMark()) return fail();
    // A name that matches no choice is passed over without failing the reading.
    for (std::size_t i = 0; i < fChoices.Count(); ++i)
      if (fChoices.fNames[i] == name) fChoices.fChecked[i] = true;
    if (IsVectorSeparator(text.TopChar())) {
      text.IncrementMark();
      // A blank must follow each comma, as Store writes it. Just one is skipped; a further blank
      // would become part of the next name and keep it from matching.
      if (!IsSpace(text.TopChar())) return fail();
      text.IncrementMark();
    }
    if (text.EndOfMark()) return fail();
  }
}

// With nothing checked this gives "union{}", which Retrieve accepts, because it looks for the
// closing brace before it looks for a name.
UTF8String UnionParameterValue::Store(const std::optional<UTF8String>&) const {
  UTF8String text = GetTypeName() + UTF8String("{");
  bool first = true;
  for (std::size_t i = 0; i < fChoices.Count(); ++i) {
    if (!fChoices.fChecked[i]) continue;
    if (!first) text += ", ";
    text += fChoices.fNames[i];
    first = false;
  }
  return text + UTF8String("}");
}

std::shared_ptr<ProjectionParameterValue> UnionParameterValue::Clone() const {
  return std::make_shared<UnionParameterValue>(*this);
}

bool UnionParameterValue::operator==(const ProjectionParameterValue& other) const {
  if (other.GetType() != GetType()) return false;
  const auto* same = dynamic_cast<const UnionParameterValue*>(&other);
  return same && fChoices == same->fChoices;
}

UnionParameterValue& UnionParameterValue::operator+=(const UTF8String& name) {
  fChoices.Add(name, false);
  return *this;
}

// ===========================================================================
// The parameter array

ProjectionParameterArray::ProjectionParameterArray(const ProjectionParameterArray& other) : IPersistable(other) {
  // The values are cloned, not shared, so a change to a value in one array does not show in its
  // copy. Attributes are plain flags and are copied as they are.
  fAttributes.reserve(other.fAttributes.size());
  fValues.reserve(other.fValues.size());
  for (std::size_t i = 0; i < other.fValues.size(); ++i) {
    fAttributes.push_back(other.fAttributes[i]);
    fValues.push_back(other.fValues[i]->Clone());
  }
}

ProjectionParameterArray& ProjectionParameterArray::operator=(const ProjectionParameterArray& other) {
  if (this != &other) {
    // All cloning happens in the temporary. If it throws, this array is unchanged; otherwise the
    // swaps hand over the new content and the temporary takes the old values away with it.
    ProjectionParameterArray copy(other);
    fAttributes.swap(copy.fAttributes);
    fValues.swap(copy.fValues);
  }
  return *this;
}

// Reads the flags of all entries first and then the values, as PersistToImpl writes them. Entry i
// of one list belongs to entry i of the other, so differing counts are refused before any value is
// built.
ProjectionParameterArray::ProjectionParameterArray(PersistIStream& is) {
  ReadAndCheckVersion(is);
  unsigned int attributeCount;
  is >> attributeCount;
  // The stored count is checked before memory is reserved for it. The 2 stands for the two flags
  // each entry has in the stream.
  fAttributes.reserve(is.CheckStoredCount(attributeCount, 2, sizeof(Attributes)));
  for (unsigned int i = 0; i < attributeCount; ++i) {
    bool visible, enabled;
    is >> visible >> enabled;
    fAttributes.push_back(Attributes{static_cast<uint8_t>(visible ? 1 : 0), static_cast<uint8_t>(enabled ? 1 : 0)});
  }
  unsigned int valueCount;
  is >> valueCount;
  if (valueCount != attributeCount)
    ThrowBadRecord("Error reading object stream.  Found ^1 parameter values but ^2 parameter attributes.",
                   Formatting::Unsigned(valueCount), Formatting::Unsigned(attributeCount));
  // A value is at least its class identifier's version word and length.
  fValues.reserve(is.CheckStoredCount(valueCount, 5, sizeof(ProjectionParameterValuePtr)));
  for (unsigned int i = 0; i < valueCount; ++i) {
    std::unique_ptr<IPersistable> object(IPersistable::InitializeFrom(is));
    auto* value = dynamic_cast<ProjectionParameterValue*>(object.get());
    if (!value) ThrowBadRecord(kBadClass, Text(object->GetClassID()), Text("ProjectionParameterValue"));
    // The array takes over ownership on the next line. Until the cast has succeeded the first
    // pointer keeps the object, so a record of the wrong class is freed when the error is thrown.
    object.release();
    fValues.push_back(std::unique_ptr<const ProjectionParameterValue>(value));
  }
}

void ProjectionParameterArray::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kPersistVersion3);
  os << static_cast<unsigned int>(fAttributes.size());
  for (const auto& attributes : fAttributes) os << (attributes.visible != 0) << (attributes.enabled != 0);
  os << static_cast<unsigned int>(fValues.size());
  for (const auto& value : fValues) value->PersistTo(os);
}

std::shared_ptr<ProjectionParameterArray> ProjectionParameterArray::Clone() const {
  return std::make_shared<ProjectionParameterArray>(*this);
}

void ProjectionParameterArray::push_back(const ProjectionParameterValuePtr& value, bool visible, bool enabled) {
  // Every value is cloned with the array and persisted with it.
  if (!value) throw std::invalid_argument("a projection parameter array holds no null value");
  fAttributes.push_back(Attributes{static_cast<uint8_t>(visible ? 1 : 0), static_cast<uint8_t>(enabled ? 1 : 0)});
  // The array shares this object with the caller; cloning happens when the array is copied. Both
  // lists get their entry in the same call, so their indices stay paired.
  fValues.push_back(value);
}

// Order matters: the same values at different positions make unequal arrays. The flags are
// compared as well as the values.
bool operator==(const ProjectionParameterArray& a, const ProjectionParameterArray& b) {
  if (a.size() != b.size()) return false;
  for (unsigned long i = 0; i < a.size(); ++i) {
    const auto index = static_cast<unsigned short>(i);
    if (a.Visible(index) != b.Visible(index) || a.Enabled(index) != b.Enabled(index)) return false;
    if (*a[i] != *b[i]) return false;
  }
  return true;
}

namespace {

// The choice names must agree in number and order. The pick is not compared, since a differing
// pick is just what the current value is meant to bring along.
bool SameChoices(const ProjectionParameterValue& a, const ProjectionParameterValue& b) {
  const auto* x = dynamic_cast<const EnumerationParameterValue*>(&a);
  const auto* y = dynamic_cast<const EnumerationParameterValue*>(&b);
  if (!x || !y || x->GetType() != y->GetType() || x->Count() != y->Count()) return false;
  for (uint16_t k = 0; k < x->Count(); ++k)
    if (!(x->GetChoiceName(k) == y->GetChoiceName(k))) return false;
  return true;
}

// Whether the current value may stand in for the default.
bool Matches(const ProjectionParameterValue& current, const ProjectionParameterValue& standard) {
  // Title and type name identify a parameter, not its position. An enumeration must also offer the
  // same choices, because its pick is an index and would otherwise select something else.
  if (!(current.GetTitle() == standard.GetTitle())) return false;
  const UTF8String typeName = standard.GetTypeName();
  if (!(current.GetTypeName() == typeName)) return false;
  return !(typeName == UTF8String("enumeration")) || SameChoices(current, standard);
}

}  // namespace

// The result has the size, order and flags of the defaults; the current array supplies values
// alone. With defaults A = 1, B = 2 and current values B = 5, C = 7 of the same types, the result
// is A = 1, B = 5, and C is dropped.
ProjectionParameterArray MatchParameters(const ProjectionInvariants& invariants,
                                         const ProjectionParameterArray& defaults,
                                         const ProjectionParameterArray& current) {
  ProjectionParameterArray result;
  for (unsigned long i = 0; i < defaults.size(); ++i) {
    const auto index = static_cast<unsigned short>(i);
    const ProjectionParameterValuePtr& standard = defaults[i];
    ProjectionParameterValuePtr chosen = standard;
    // Static text and parameters that the invariants prohibit keep their default, whatever the
    // current array holds.
    if (standard->GetType() != ProjectionParameterTypes::StaticText && !invariants.ProhibitsParameter(i)) {
      for (unsigned long j = 0; j < current.size(); ++j)
        if (Matches(*current[j], *standard)) {
          // The first match wins, and the value object is shared with the current array rather
          // than cloned.
          chosen = current[j];
          break;
        }
    }
    result.push_back(chosen, defaults.Visible(index), defaults.Enabled(index));
  }
  return result;
}

// ===========================================================================
// Links

const char* ProviderDependentError::what() const noexcept {
  switch (fCode) {
    case notAProvider: return "ProviderDependentError: notAProvider";
    case notADependent: return "ProviderDependentError: notADependent";
    case alreadyAProvider: return "ProviderDependentError: alreadyAProvider";
    case alreadyADependent: return "ProviderDependentError: alreadyADependent";
  }
  return "ProviderDependentError: unknown error";
}

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void Erase(std::vector<T*>& list, const T* item) {
  // An absent item is no error here. The destructors depend on that, since a link may have been
  // made on one side alone.
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

[[noreturn]] void Raise(ProviderDependentError::ProviderDependentErrors code) { throw ProviderDependentError(code); }

// Removes the partner from this side's list and, with the partner's list, this
// side from it first; nothing changes when either is missing.
template <class Self, class Partner>
void Unlink(std::vector<Partner*>& mine, Partner* partner, std::vector<Self*>* theirs, Self* self,
            ProviderDependentError::ProviderDependentErrors notMine,
            ProviderDependentError::ProviderDependentErrors notTheirs) {
  // Both lists are checked before either is changed, so an error leaves the link as it was. A null
  // theirs removes this side alone.
  if (!Contains(mine, partner)) Raise(notMine);
  if (theirs) {
    if (!Contains(*theirs, self)) Raise(notTheirs);
    Erase(*theirs, self);
  }
  Erase(mine, partner);
}

}  // namespace

Provider::~Provider() {
  // Takes this provider out of each partner's list, so none of them keeps a pointer to a destroyed
  // object. The dependents are not notified.
  for (Dependent* dependent : fDependents) Erase(dependent->fProviders, this);
}

void Provider::Plus(Dependent* dependent, bool both) {
  if (Contains(fDependents, dependent)) Raise(ProviderDependentError::alreadyADependent);
  fDependents.push_back(dependent);
  // With both false only this side is recorded. Dependent::Plus uses that after it has entered its
  // own side.
  if (!both) return;
  if (Contains(dependent->fProviders, this)) Raise(ProviderDependentError::alreadyAProvider);
  dependent->fProviders.push_back(this);
}

Provider& Provider::operator+=(Dependent* dependent) {
  Plus(dependent, true);
  return *this;
}

void Provider::Minus(Dependent* dependent, bool both) {
  Unlink(fDependents, dependent, both ? &dependent->fProviders : nullptr, this, ProviderDependentError::notADependent,
         ProviderDependentError::notAProvider);
}

Provider& Provider::operator-=(Dependent* dependent) {
  Minus(dependent, true);
  return *this;
}

void Provider::NotifyDependents() const {
  // A dependent unlinked by an earlier notification is not told.
  const std::vector<Dependent*> snapshot = fDependents;
  // The loop runs over a copy because Notify may link or unlink dependents and so change
  // fDependents. A dependent destroyed meanwhile has removed itself from the list, so it fails the
  // test and its pointer is not followed. One added during the round is first told in the next.
  for (Dependent* dependent : snapshot)
    if (Contains(fDependents, dependent)) dependent->Notify(*this);
}

Dependent::~Dependent() {
  // The mirror of the provider's destructor: it keeps providers from notifying an object that is
  // gone.
  for (Provider* provider : fProviders) Erase(provider->fDependents, this);
}

void Dependent::Plus(Provider* provider, bool both) {
  if (Contains(fProviders, provider)) Raise(ProviderDependentError::alreadyAProvider);
  fProviders.push_back(provider);
  // The false is needed: this provider is already in the list, so a call with true would come back
  // to it and raise alreadyAProvider.
  if (both) provider->Plus(this, false);
}

Dependent& Dependent::operator+=(Provider* provider) {
  Plus(provider, true);
  return *this;
}

void Dependent::Minus(Provider* provider, bool both) {
  Unlink(fProviders, provider, both ? &provider->fDependents : nullptr, this, ProviderDependentError::notAProvider,
         ProviderDependentError::notADependent);
}

Dependent& Dependent::operator-=(Provider* provider) {
  Minus(provider, true);
  return *this;
}

void ActiveInactive::SetActive(bool active) {
  // Setting the same state again tells nobody, which also ends a chain of dependents that set each
  // other to the same value.
  if (active == fActive) return;
  fActive = active;
  NotifyDependents();
}

void VisibleInvisible::SetVisible(bool visible) {
  if (visible == fVisible) return;
  // The new state is stored before the notification, so a dependent that asks for it sees the new
  // value.
  fVisible = visible;
  NotifyDependents();
}

// ===========================================================================
// Distortion specification

namespace {
// This record carries a version of its own, shared by its reader and writer; the parameter values
// are written with another constant.
constexpr uint32_t kDistortionSpecVersion = 0x03000002;
}

DistortionSpec::DistortionSpec(Type type, Transform transform, unsigned short gradations, unsigned short colorScheme,
                               vrm::Radians minimumAngular, vrm::Radians maximumAngular, double minimumArea,
                               double maximumArea)
    : fType(type),
      fTransform(transform),
      fGradations(gradations),
      fColorScheme(colorScheme),
      fMinimumAngular(minimumAngular),
      fMaximumAngular(maximumAngular),
      fMinimumArea(minimumArea),
      fMaximumArea(maximumArea) {}

DistortionSpec::DistortionSpec(PersistIStream& is) : fMinimumAngular(vrm::Nan), fMaximumAngular(vrm::Nan) {
  ReadAndCheckVersion(is, kDistortionSpecVersion);
  unsigned short type, transform;
  is >> type >> transform;
  // The codes are compared with the last enumerators before the casts below, so a damaged record
  // cannot produce a type or transform without a name. The test depends on scalar and infinite
  // staying last in their enumerations.
  if (type > scalar) ThrowBadRecord("Error reading object stream.  Found distortion type ^1.", Formatting::Unsigned(type));
  if (transform > infinite)
    ThrowBadRecord("Error reading object stream.  Found distortion transform ^1.", Formatting::Unsigned(transform));
  double minimumAngular, maximumAngular;
  is >> minimumAngular >> maximumAngular >> fMinimumArea >> fMaximumArea >> fGradations >> fColorScheme;
  fType = static_cast<Type>(type);
  fTransform = static_cast<Transform>(transform);
  fMinimumAngular = minimumAngular;
  fMaximumAngular = maximumAngular;
  // Areal distortion mapped linearly is shown as scalar.
  if (fType == areal && fTransform == linear) fType = scalar;
}

void DistortionSpec::PersistToImpl(PersistOStream& os) const {
  os << PersistObjectVersion(kDistortionSpecVersion);
  os << static_cast<unsigned short>(fType) << static_cast<unsigned short>(fTransform);
  // The order must match the reading constructor: both angular limits, both area limits, then
  // gradations and colour scheme.
  os << fMinimumAngular.Value() << fMaximumAngular.Value() << fMinimumArea << fMaximumArea;
  os << fGradations << fColorScheme;
}

bool DistortionSpec::equal(const DistortionSpec& o) const {
  // The limits are compared exactly, without a tolerance. A NaN limit makes two specifications
  // unequal, even when they are copies of each other.
  return fType == o.fType && fTransform == o.fTransform && fMinimumAngular.Value() == o.fMinimumAngular.Value() &&
         fMaximumAngular.Value() == o.fMaximumAngular.Value() && fMinimumArea == o.fMinimumArea &&
         fMaximumArea == o.fMaximumArea && fGradations == o.fGradations && fColorScheme == o.fColorScheme;
}

// The type, transform and colour phrases end in a blank, so that they can be joined directly; the
// phrase for the gradations does not. A code outside the enumeration gives an empty text.
UTF8String DistortionSpec::TypeText(Type type) {
  switch (type) {
    case angular: return UTF8String("angular ");
    case areal: return UTF8String("areal ");
    case mixed: return UTF8String("mixed ");
    case scalar: return UTF8String("scalar ");
  }
  return UTF8String();
}

UTF8String DistortionSpec::TransformText(Transform transform) {
  switch (transform) {
    case linear: return UTF8String("linear mapping ");
    case logarithmic: return UTF8String("logarithmic mapping ");
    case infinite: return UTF8String("infinite mapping ");
  }
  return UTF8String();
}

UTF8String DistortionSpec::GradationsText(unsigned short gradations) {
  return UTF8String("with ") + Formatting::Unsigned(gradations) + UTF8String(" gradations");
}

UTF8String DistortionSpec::ColorSchemeText(unsigned short colorScheme) {
  // Scheme 0 is green/magenta, and every other number is described as blue/ochre.
  return UTF8String(colorScheme == 0 ? "using green/magenta " : "using blue/ochre ");
}

// ===========================================================================
// Registration, in the order of the stored format's table

VRM_REGISTER_PERSISTABLE_CLASS(BooleanFilter, "BooleanFilter");
// The quoted names identify the classes in stored streams, so renaming one would keep existing
// records from being matched to their class. A new filter or value class needs an entry here
// before it can be read back.
VRM_REGISTER_PERSISTABLE_CLASS(CharacterFilter, "CharacterFilter");
VRM_REGISTER_PERSISTABLE_CLASS(WholeFilter, "WholeFilter");
VRM_REGISTER_PERSISTABLE_CLASS(IntegerFilter, "IntegerFilter");
VRM_REGISTER_PERSISTABLE_CLASS(StringFilter, "StringFilter");
VRM_REGISTER_PERSISTABLE_CLASS(RealFilter, "RealFilter");
VRM_REGISTER_PERSISTABLE_CLASS(DegreesFilter, "DegreesFilter");
VRM_REGISTER_PERSISTABLE_CLASS(RadiansFilter, "RadiansFilter");
VRM_REGISTER_PERSISTABLE_CLASS(SphericalFilter, "SphericalFilter");
VRM_REGISTER_PERSISTABLE_CLASS(CartesianFilter, "CartesianFilter");
VRM_REGISTER_PERSISTABLE_CLASS(StandardParallelFilter, "StandardParallelFilter");
VRM_REGISTER_PERSISTABLE_CLASS(StandardParallelWithPolesFilter, "StandardParallelWithPolesFilter");
VRM_REGISTER_PERSISTABLE_CLASS(NilParameterValue, "NilParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(StaticTextParameterValue, "StaticTextParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(StringParameterValue, "StringParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(BooleanParameterValue, "BooleanParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(ArcDistanceParameterValue, "ArcDistanceParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(LatitudeParameterValue, "LatitudeParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(LongitudeParameterValue, "LongitudeParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(SphericalPointParameterValue, "SphericalPointParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(CharacterParameterValue, "CharacterParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(WholeParameterValue, "WholeParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(IntegerParameterValue, "IntegerParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(DegreesParameterValue, "DegreesParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(RadiansParameterValue, "RadiansParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(RealParameterValue, "RealParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(CartesianParameterValue, "CartesianParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(EnumerationParameterValue, "EnumerationParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(UnionParameterValue, "UnionParameterValue");
VRM_REGISTER_PERSISTABLE_CLASS(ProjectionParameterArray, "ProjectionParameterArray");
VRM_REGISTER_PERSISTABLE_CLASS(DistortionSpec, "DistortionSpec");
