// WKT 1 coordinate-system reader: a recursive-descent parser over the text
// with the grammar's own whitespace rules.
#include "WKT.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <limits>
#include <typeinfo>

#include "TestStuff.h"
#include "VrmAssert.h"

// All shifts start as NaN, so a datum whose text has no TOWGS84 can be told from one that gives
// seven zeros. NaN is unequal even to itself, so test for it with std::isnan.
WKTToWGS84::WKTToWGS84() {
  for (double& v : x) v = std::numeric_limits<double>::quiet_NaN();
}

// Returns string literals only, so nothing is allocated and the pointer outlives the exception.
const char* WKTError::what() const noexcept {
  switch (fCode) {
    case eNameNotQuoted:
      return "WKTError: WKT name string is not quoted";
    case eNestedTooDeeply:
      return "WKTError: WKT text is nested too deeply";
    default:
      return "WKTError: unknown error";
  }
}

namespace {

// The text between the quotes of a quoted string.
UTF8String SetName(const char* begin, const char* end) {
  // The range includes both quotes, so two characters is the least allowed and means an empty
  // name. For "Lat" with its quotes the range is 5 long and 3 characters are kept.
  if (end - begin < 2) throw WKTError(WKTError::eNameNotQuoted);
  return UTF8String(begin + 1, static_cast<std::size_t>(end - begin - 2));
}

// One cursor, fP, moves through the text, and each parsing method returns true once it has read
// its element. On false the cursor may be left partway in, so a caller that wants to try something
// else must save a Mark first and put it back. Output records may be half filled after a failure,
// which is why optional parts are read into locals.
class Reader {
 public:
  explicit Reader(const std::string& text) : fP(text.data()), fEnd(text.data() + text.size()) {}

  // A text that does not match gives a null pointer; nesting beyond the limit leaves as a WKTError
  // instead.
  WKTCoordinateSystemPtr Top() {
    WKTCoordinateSystemPtr cs;
    if (!CoordinateSystem(cs)) return WKTCoordinateSystemPtr();
    return cs;  // text after the first complete system is ignored
  }

 private:
  typedef const char* Mark;

  // A fixed list instead of std::isspace, whose answer depends on the locale and which is
  // undefined for negative char values such as UTF-8 bytes where char is signed.
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  void SkipSpace() {
    while (fP < fEnd && IsSpace(*fP)) ++fP;
  }
  // Skips leading space even when the word does not match, but never steps over the word itself.
  // It tests a prefix only: NORTH also matches the start of NORTHEAST, and the bracket check that
  // follows rejects the rest.
  bool Peek(const char* word) {
    SkipSpace();
    const char* q = fP;
    for (; *word; ++word, ++q)
      if (q == fEnd || *q != *word) return false;
    return true;
  }
  // Peek has left the cursor on the word's first letter, so one step per letter ends just behind
  // it, 4 steps for AXIS.
  bool Word(const char* word) {
    if (!Peek(word)) return false;
    while (*word++) ++fP;
    return true;
  }
  // A keyword directly followed by its opening bracket.
  bool Open(const char* keyword) {
    if (!Word(keyword)) return false;
    // No space may stand between keyword and bracket, so "AXIS [" fails. Which bracket opened is
    // not recorded, and Close takes either kind.
    if (fP == fEnd || (*fP != '[' && *fP != '(')) return false;
    ++fP;
    return true;
  }
  // skipSpace states whether white space may stand before the closing bracket at this place in the
  // grammar. With false, "298.25 ]" fails where "298.25]" passes.
  bool Close(bool skipSpace) {
    if (skipSpace) SkipSpace();
    if (fP == fEnd || (*fP != ']' && *fP != ')')) return false;
    ++fP;
    return true;
  }
  // Space before the comma is skipped, space after it is left to the next reader: Number, Integer
  // and Peek skip it, Quoted does not.
  bool Comma() {
    SkipSpace();
    if (fP == fEnd || *fP != ',') return false;
    ++fP;
    return true;
  }
  // The string must start right at the cursor and ends at the next quote, as there is no escape
  // sequence. A missing closing quote returns false rather than throwing.
  bool Quoted(UTF8String& out) {
    if (fP == fEnd || *fP != '"') return false;
    const char* begin = fP++;
    while (fP < fEnd && *fP != '"') ++fP;
    if (fP == fEnd) return false;
    ++fP;
    out = SetName(begin, fP);
    return true;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  std::size_t Digits() {
    std::size_t n = 0;
    while (fP < fEnd && IsDigit(*fP)) ++fP, ++n;
    return n;
  }
  // Scans the token by hand first, then converts exactly that stretch. This keeps out forms that
  // from_chars would also take, such as "inf" and "nan".
  bool Number(double& out) {
    SkipSpace();
    const char* begin = fP;
    if (fP < fEnd && (*fP == '+' || *fP == '-')) ++fP;
    std::size_t n = Digits();
    if (fP < fEnd && *fP == '.') {
      ++fP;
      // Digits on both sides of the point are counted together, so "5." and ".5" pass with one
      // digit each and a lone "." fails.
      n += Digits();
    }
    if (n == 0) return false;
    if (fP < fEnd && (*fP == 'e' || *fP == 'E')) {
      const char* mark = fP++;
      if (fP < fEnd && (*fP == '+' || *fP == '-')) ++fP;
      // An e without digits is not an exponent: for "1e]" the cursor goes back to the e, and the
      // number read is 1.
      if (Digits() == 0) fP = mark;
    }
    const char* first = begin;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    if (*first == '+') ++first;
    double value = 0.0;
    auto result = std::from_chars(first, fP, value);
    // On this error from_chars leaves value untouched, so the token is converted a second time:
    // 1e999 becomes infinity, -1e999 minus infinity. The C locale keeps "." as the decimal point
    // whatever locale the process has set.
    if (result.ec == std::errc::result_out_of_range) {
      // Too large or too small for a double: a signed infinity or zero, as strtod gives.
      static const locale_t sC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
      // strtod_l reads up to a terminating zero, so the token is copied to make it stop at fP.
      const std::string token(first, fP);
      value = strtod_l(token.c_str(), nullptr, sC);
    } else if (result.ec != std::errc() || result.ptr != fP) {
      return false;
    }
    out = value;
    return true;
  }
  // Reads only a sign and digits: from "2.0" it takes 2 and leaves ".0" for the caller to reject.
  // A value beyond 32 bits, such as 2147483648, makes it fail.
  bool Integer(int32_t& out) {
    SkipSpace();
    const char* begin = fP;
    if (fP < fEnd && (*fP == '+' || *fP == '-')) ++fP;
    if (Digits() == 0) return false;
    const char* first = begin;
    if (*first == '+') ++first;
    auto result = std::from_chars(first, fP, out);
    return result.ec == std::errc() && result.ptr == fP;
  }

  // ", AUTHORITY[...]" when it follows; the field stays empty otherwise.
  bool OptionalAuthority(WKTAuthorityPtr& out) {
    // The mark lies before the comma. When something other than an authority follows, the rewind
    // gives the comma back, so the next optional part or Close sees the text as it was.
    Mark m = fP;
    WKTAuthority a;
    if (Comma() && Authority(a)) {
      out = std::make_shared<WKTAuthority>(a);
      return true;
    }
    fP = m;
    return false;
  }
  bool Authority(WKTAuthority& a) {
    return Open("AUTHORITY") && Quoted(a.name) && Comma() && Quoted(a.code) && Close(true);
  }
  bool Spheroid(WKTSpheroid& s) {
    if (!(Open("SPHEROID") && Quoted(s.name) && Comma() && Number(s.a) && Comma() && Number(s.invF)))
      return false;
    OptionalAuthority(s.authority);
    return Close(false);
  }
  bool ToWGS84(WKTToWGS84& t) {
    if (!(Open("TOWGS84") && Number(t.x[0]))) return false;
    // The first number has no comma before it, so it is read above and the loop starts at 1. All
    // seven are required.
    for (int i = 1; i < 7; ++i)
      if (!(Comma() && Number(t.x[i]))) return false;
    return Close(false);
  }
  bool Datum(WKTDatum& d) {
    if (!(Open("DATUM") && Quoted(d.name) && Comma() && Spheroid(d.spheroid))) return false;
    // TOWGS84 may be absent, but a malformed one is not skipped. With TOWGS84[1,2,3] the cursor
    // returns to the comma, no authority is found there, and Close meets the comma and fails the
    // datum.
    Mark m = fP;
    WKTToWGS84 t;
    bool shifted = Comma() && ToWGS84(t);
    if (shifted)
      d.toWGS84 = t;
    else
      fP = m;
    bool authority = OptionalAuthority(d.authority);
    // Space before the bracket is accepted only when the spheroid was the last element; after a
    // shift or an authority the bracket must follow at once.
    return Close(!shifted && !authority);
  }
  bool PrimeMeridian(WKTPrimeMeridian& pm) {
    if (!(Open("PRIMEM") && Quoted(pm.name) && Comma() && Number(pm.longitude))) return false;
    OptionalAuthority(pm.authority);
    return Close(false);
  }
  bool Unit(WKTUnit& u) {
    if (!(Open("UNIT") && Quoted(u.name) && Comma() && Number(u.conversionFactor))) return false;
    OptionalAuthority(u.authority);
    return Close(false);
  }
  bool Projection(WKTProjection& p) {
    if (!(Open("PROJECTION") && Quoted(p.name))) return false;
    bool authority = OptionalAuthority(p.authority);
    // As in Datum, space before the bracket is accepted only when no authority was read.
    return Close(!authority);
  }
  bool Parameter(WKTParameter& p) {
    return Open("PARAMETER") && Quoted(p.name) && Comma() && Number(p.value) && Close(false);
  }
  bool Axis(WKTAxis& a) {
    if (!(Open("AXIS") && Quoted(a.name) && Comma())) return false;
    // The index found is cast to WKTAxis::Direction, so this order must match the enumerators;
    // reordering either one alone would silently swap directions.
    static const char* const kDirections[] = {"NORTH", "SOUTH", "EAST", "WEST", "UP", "DOWN", "OTHER"};
    bool found = false;
    for (int i = 0; i < 7 && !found; ++i) {
      if (Word(kDirections[i])) {
        a.direction = static_cast<WKTAxis::Direction>(i);
        found = true;
      }
    }
    return found && Close(false);
  }
  // Serves both VERT_DATUM and LOCAL_DATUM. The fields are passed one by one, so the two datum
  // records need no common type.
  bool TypedDatum(const char* keyword, UTF8String& name, double& type, WKTAuthorityPtr& authority) {
    if (!(Open(keyword) && Quoted(name) && Comma() && Number(type))) return false;
    OptionalAuthority(authority);
    return Close(false);
  }
  // ", AXIS[...], AXIS[...]" when both follow.
  bool OptionalTwinAxes(std::shared_ptr<WKTTwinAxes>& out) {
    // Both axes or none: with a single AXIS the cursor returns to before its comma, and the
    // enclosing system then fails at its closing bracket.
    Mark m = fP;
    WKTTwinAxes axes;
    if (Comma() && Axis(axes.first) && Comma() && Axis(axes.second)) {
      out = std::make_shared<WKTTwinAxes>(axes);
      return true;
    }
    fP = m;
    return false;
  }
  // Reads ", item" until one does not parse, then gives back that comma. PROJCS depends on this:
  // the comma before UNIT is first taken while trying for another PARAMETER and must be there
  // again. Each round that goes on has consumed at least a comma, so the loop ends.
  template <class T, class Fn>
  void ZeroOrMore(std::vector<T>& out, Fn parse) {
    for (;;) {
      Mark m = fP;
      T item;
      if (!(Comma() && (this->*parse)(item))) {
        fP = m;
        return;
      }
      out.push_back(item);
    }
  }

  // Counts open CoordinateSystem and MathTransform calls together and limits the recursion, which
  // deeply nested text could otherwise drive until the stack runs out. The destructor counts down
  // on every way out, so siblings do not add up: in a FITTED_CS at level 1, the transform and then
  // the base each run at level 2.
  struct Depth {
    explicit Depth(int& d) : fD(d) {
      if (++fD > kWKTMaxNesting) throw WKTError(WKTError::eNestedTooDeeply);
    }
    ~Depth() { --fD; }
    int& fD;
  };

  // Also called directly by Projected, where it adds no nesting level. The order is fixed: axes
  // written after the authority are left unread, and Close then fails on their comma.
  bool GeographicBody(WKTGeographicCS& g) {
    if (!(Open("GEOGCS") && Quoted(g.name) && Comma() && Datum(g.datum) && Comma() &&
          PrimeMeridian(g.primeMeridian) && Comma() && Unit(g.unit)))
      return false;
    OptionalTwinAxes(g.axes);
    OptionalAuthority(g.authority);
    return Close(true);
  }
  bool Projected(WKTProjectedCS& p) {
    if (!(Open("PROJCS") && Quoted(p.name) && Comma() && GeographicBody(p.geographicCS) && Comma() &&
          Projection(p.projection)))
      return false;
    ZeroOrMore(p.parameters, &Reader::Parameter);
    // UNIT is required here, and its comma is the one ZeroOrMore gave back.
    if (!(Comma() && Unit(p.unit))) return false;
    OptionalTwinAxes(p.axes);
    OptionalAuthority(p.authority);
    return Close(true);
  }
  bool Geocentric(WKTGeocentricCS& g) {
    if (!(Open("GEOCCS") && Quoted(g.name) && Comma() && Datum(g.datum) && Comma() &&
          PrimeMeridian(g.primeMeridian) && Comma() && Unit(g.unit)))
      return false;
    Mark m = fP;
    // Read into locals so that one or two axes followed by something else leave the record's own
    // three unchanged.
    WKTAxis a1, a2, a3;
    if (Comma() && Axis(a1) && Comma() && Axis(a2) && Comma() && Axis(a3)) {
      g.axis1 = a1;
      g.axis2 = a2;
      g.axis3 = a3;
    } else {
      fP = m;
    }
    OptionalAuthority(g.authority);
    return Close(true);
  }
  bool Vertical(WKTVertCS& v) {
    if (!(Open("VERT_CS") && Quoted(v.name) && Comma() &&
          TypedDatum("VERT_DATUM", v.datum.name, v.datum.datumType, v.datum.authority) && Comma() &&
          Unit(v.unit)))
      return false;
    // The same save and rewind as for the optional authority, for a single axis; v.axis stays
    // unset when none follows.
    Mark m = fP;
    WKTAxis axis;
    if (Comma() && Axis(axis))
      v.axis = std::make_shared<WKTAxis>(axis);
    else
      fP = m;
    OptionalAuthority(v.authority);
    return Close(true);
  }
  // Head and tail may be of any kind, another compound included, so this recurses and relies on
  // the depth limit.
  bool Compound(WKTCompdCS& c) {
    if (!(Open("COMPD_CS") && Quoted(c.name) && Comma() && CoordinateSystem(c.head) && Comma() &&
          CoordinateSystem(c.tail)))
      return false;
    OptionalAuthority(c.authority);
    return Close(true);
  }
  bool Fitted(WKTFittedCS& f) {
    return Open("FITTED_CS") && Quoted(f.name) && Comma() && MathTransform(f.toBase) && Comma() &&
           CoordinateSystem(f.base) && Close(true);
  }
  bool Local(WKTLocalCS& l) {
    // At least one axis is required, so the first is read on its own and only further ones are
    // optional.
    WKTAxis first;
    if (!(Open("LOCAL_CS") && Quoted(l.name) && Comma() &&
          TypedDatum("LOCAL_DATUM", l.datum.name, l.datum.datumType, l.datum.authority) && Comma() &&
          Unit(l.unit) && Comma() && Axis(first)))
      return false;
    l.axes.push_back(first);
    ZeroOrMore(l.axes, &Reader::Axis);
    OptionalAuthority(l.authority);
    return Close(true);
  }

  // Parses into a fresh record of type T and hands it over only when the parse succeeds.
  template <class T, class Ptr, class Fn>
  bool Make(Ptr& out, Fn parse) {
    // The concrete type T is made here and stored through the base pointer, and out keeps its old
    // value when the parse fails.
    auto record = std::make_shared<T>();
    if (!(this->*parse)(*record)) return false;
    out = record;
    return true;
  }
  // Peek only selects the branch; the chosen parser reads the keyword again through Open. No
  // keyword here is a prefix of another, so the order of the tests does not matter, and after a
  // match no other branch is tried.
  bool CoordinateSystem(WKTCoordinateSystemPtr& out) {
    Depth depth(fDepth);
    if (Peek("GEOGCS")) return Make<WKTGeographicCS>(out, &Reader::GeographicBody);
    if (Peek("PROJCS")) return Make<WKTProjectedCS>(out, &Reader::Projected);
    if (Peek("GEOCCS")) return Make<WKTGeocentricCS>(out, &Reader::Geocentric);
    if (Peek("VERT_CS")) return Make<WKTVertCS>(out, &Reader::Vertical);
    if (Peek("COMPD_CS")) return Make<WKTCompdCS>(out, &Reader::Compound);
    if (Peek("FITTED_CS")) return Make<WKTFittedCS>(out, &Reader::Fitted);
    if (Peek("LOCAL_CS")) return Make<WKTLocalCS>(out, &Reader::Local);
    return false;
  }

  bool ParameterMT(WKTParameterMT& t) {
    if (!(Open("PARAM_MT") && Quoted(t.className))) return false;
    ZeroOrMore(t.parameters, &Reader::Parameter);
    return Close(true);
  }
  // The first transform follows the bracket with no comma, while ZeroOrMore expects one before
  // each item, so it is read separately.
  bool ConcatMT(WKTConcatMT& t) {
    WKTMathTransformPtr first;
    if (!(Open("CONCAT_MT") && MathTransform(first))) return false;
    t.transforms.push_back(first);
    ZeroOrMore(t.transforms, &Reader::MathTransform);
    return Close(true);
  }
  bool InvMT(WKTInvMT& t) { return Open("INVERSE_MT") && MathTransform(t.transform) && Close(true); }
  bool PassthroughMT(WKTPassthroughMT& t) {
    return Open("PASSTHROUGH_MT") && Integer(t.index) && Comma() && MathTransform(t.transform) && Close(true);
  }
  // Works like CoordinateSystem and shares its depth count, so nested INVERSE_MT elements come
  // under the same limit.
  bool MathTransform(WKTMathTransformPtr& out) {
    Depth depth(fDepth);
    if (Peek("PARAM_MT")) return Make<WKTParameterMT>(out, &Reader::ParameterMT);
    if (Peek("CONCAT_MT")) return Make<WKTConcatMT>(out, &Reader::ConcatMT);
    if (Peek("INVERSE_MT")) return Make<WKTInvMT>(out, &Reader::InvMT);
    if (Peek("PASSTHROUGH_MT")) return Make<WKTPassthroughMT>(out, &Reader::PassthroughMT);
    return false;
  }

  // Both pointers refer to the caller's string, which must stay alive and unchanged while the
  // Reader is in use.
  const char* fP;
  const char* fEnd;
  int fDepth = 0;
};

}  // namespace

// Returns null when the text does not begin with a complete system, and lets WKTError pass
// through, so callers must handle both.
WKTCoordinateSystemPtr WKTParser(const std::string& text) {
  Reader reader(text);
  return reader.Top();
}

// ---------------------------------------------------------------------------
// Self-test: two sample texts. Wrong values are reported through the assertion
// handler and the test goes on.

#define WKT_CHECK(expr) ((expr) ? (void)0 : ASSERTION_FAILED("Core/src/WKT", __LINE__, #expr))

// The tolerance is relative: for 298.257223563 it is about 3e-13, some five rounding steps of a
// double. With a parsed value of 0 it is 0 and the strict comparison fails, so zeros are compared
// with == instead.
static bool WKTClose(double parsed, double expected) {
  return std::fabs(parsed - expected) < 1.0e-15 * std::fabs(parsed);
}

static void WKTCheckAuthority(const WKTAuthorityPtr& a, const char* name, const char* code) {
  WKT_CHECK(a);
  // The check above reports a null pointer but does not stop, so this test prevents the
  // dereference.
  if (a) {
    WKT_CHECK(a->name == UTF8String(name));
    WKT_CHECK(a->code == UTF8String(code));
  }
}

void TestWKT() {
  {
    // The short form, with no authorities, axes or shift; the tab before PRIMEM tests skipping
    // space after a comma.
    const std::string text =
        "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
        "\tPRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";
    WKTCoordinateSystemPtr cs = WKTParser(text);
    // Nothing below works without a system, so a failed parse ends the test here by exception.
    if (!cs) throw std::bad_cast();
    WKT_CHECK(cs->Kind() == WKTCoordinateSystem::eGeographicCS);
    // A cast to a reference throws std::bad_cast on a wrong type, so a wrong kind is first
    // reported by the check above and then ends the test.
    const WKTGeographicCS& g = dynamic_cast<const WKTGeographicCS&>(*cs);
    WKT_CHECK(g.name == UTF8String("GCS_WGS_1984"));
    WKT_CHECK(g.datum.name == UTF8String("D_WGS_1984"));
    WKT_CHECK(g.datum.spheroid.name == UTF8String("WGS_1984"));
    WKT_CHECK(g.datum.spheroid.a == 6378137.0);
    WKT_CHECK(WKTClose(g.datum.spheroid.invF, 298.257223563));
    WKT_CHECK(g.primeMeridian.name == UTF8String("Greenwich"));
    WKT_CHECK(g.primeMeridian.longitude == 0.0);
    WKT_CHECK(g.unit.name == UTF8String("Degree"));
    WKT_CHECK(WKTClose(g.unit.conversionFactor, 0.017453292519943295));
  }
  {
    // The long form: a compound of a projected and a vertical system, with authorities at many
    // levels, a datum shift, negative numbers and tabs after the commas.
    const std::string text =
        "COMPD_CS[\"OSGB36 / British National Grid + ODN\",\tPROJCS[\"OSGB 1936 / British National Grid\","
        "\t\tGEOGCS[\"OSGB 1936\",\t\t\tDATUM[\"OSGB_1936\",\t\t\t\tSPHEROID[\"Airy 1830\",6377563.396,"
        "299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],\t\t\t\tTOWGS84[375,-111,431,0,0,0,0],\t\t\t\t"
        "AUTHORITY[\"EPSG\",\"6277\"]],\t\t\tPRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],\t\t\t"
        "UNIT[\"DMSH\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],\t\t\tAXIS[\"Lat\",NORTH],\t\t\t"
        "AXIS[\"Long\",EAST],\t\t\tAUTHORITY[\"EPSG\",\"4277\"]],\t\tPROJECTION[\"Transverse_Mercator\"],"
        "\t\tPARAMETER[\"latitude_of_origin\",49],\t\tPARAMETER[\"central_meridian\",-2],\t\t"
        "PARAMETER[\"scale_factor\",0.999601272],\t\tPARAMETER[\"false_easting\",400000],\t\t"
        "PARAMETER[\"false_northing\",-100000],\t\tUNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],\t\t"
        "AXIS[\"E\",EAST],\t\tAXIS[\"N\",NORTH],\t\tAUTHORITY[\"EPSG\",\"27700\"]],\tVERT_CS[\"Newlyn\","
        "\t\tVERT_DATUM[\"Ordnance Datum Newlyn\",2005,AUTHORITY[\"EPSG\",\"5101\"]],\t\t"
        "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],\t\tAXIS[\"Up\",UP],\t\tAUTHORITY[\"EPSG\",\"5701\"]],"
        "\tAUTHORITY[\"EPSG\",\"7405\"]]";
    WKTCoordinateSystemPtr cs = WKTParser(text);
    if (!cs) throw std::bad_cast();
    WKT_CHECK(cs->Kind() == WKTCoordinateSystem::eCompdCS);
    const WKTCompdCS& c = dynamic_cast<const WKTCompdCS&>(*cs);
    WKT_CHECK(c.name == UTF8String("OSGB36 / British National Grid + ODN"));
    WKT_CHECK(c.head);
    WKT_CHECK(c.tail);
    if (c.head) {
      WKT_CHECK(c.head->Kind() == WKTCoordinateSystem::eProjectedCS);
      const WKTProjectedCS& p = dynamic_cast<const WKTProjectedCS&>(*c.head);
      WKT_CHECK(p.name == UTF8String("OSGB 1936 / British National Grid"));
      const WKTGeographicCS& g = p.geographicCS;
      WKT_CHECK(g.name == UTF8String("OSGB 1936"));
      WKT_CHECK(g.datum.name == UTF8String("OSGB_1936"));
      WKT_CHECK(g.datum.spheroid.name == UTF8String("Airy 1830"));
      WKT_CHECK(WKTClose(g.datum.spheroid.a, 6377563.396));
      WKT_CHECK(WKTClose(g.datum.spheroid.invF, 299.3249646));
      WKTCheckAuthority(g.datum.spheroid.authority, "EPSG", "7001");
      // Whole numbers of this size are exact in a double, so == is the right comparison.
      const double shifts[7] = {375.0, -111.0, 431.0, 0.0, 0.0, 0.0, 0.0};
      for (int i = 0; i < 7; ++i) WKT_CHECK(g.datum.toWGS84.x[i] == shifts[i]);
      WKTCheckAuthority(g.datum.authority, "EPSG", "6277");
      WKT_CHECK(g.primeMeridian.name == UTF8String("Greenwich"));
      WKT_CHECK(g.primeMeridian.longitude == 0.0);
      WKTCheckAuthority(g.primeMeridian.authority, "EPSG", "8901");
      WKT_CHECK(g.unit.name == UTF8String("DMSH"));
      WKT_CHECK(WKTClose(g.unit.conversionFactor, 0.0174532925199433));
      WKTCheckAuthority(g.unit.authority, "EPSG", "9108");
      WKT_CHECK(p.projection.name == UTF8String("Transverse_Mercator"));
      WKT_CHECK(p.parameters.size() == 5);
      const char* const names[5] = {"latitude_of_origin", "central_meridian", "scale_factor", "false_easting",
                                    "false_northing"};
      const double values[5] = {49.0, -2.0, 0.999601272, 400000.0, -100000.0};
      // The second bound keeps a list that came out short, already reported by the size check,
      // from being read past its end.
      for (std::size_t i = 0; i < 5 && i < p.parameters.size(); ++i) {
        WKT_CHECK(p.parameters[i].name == UTF8String(names[i]));
        // The scale factor is the only one of the five values that is not a whole number, so it
        // alone gets the tolerance.
        if (i == 2)
          WKT_CHECK(WKTClose(p.parameters[i].value, values[i]));
        else
          WKT_CHECK(p.parameters[i].value == values[i]);
      }
      WKT_CHECK(p.unit.name == UTF8String("metre"));
      WKT_CHECK(p.unit.conversionFactor == 1.0);
      WKTCheckAuthority(p.unit.authority, "EPSG", "9001");
      WKT_CHECK(p.axes);
      if (p.axes) {
        WKT_CHECK(p.axes->first.name == UTF8String("E"));
        WKT_CHECK(p.axes->first.direction == WKTAxis::EAST);
        WKT_CHECK(p.axes->second.name == UTF8String("N"));
        WKT_CHECK(p.axes->second.direction == WKTAxis::NORTH);
      }
      WKTCheckAuthority(p.authority, "EPSG", "27700");
    }
    if (c.tail) {
      WKT_CHECK(c.tail->Kind() == WKTCoordinateSystem::eVertCS);
      const WKTVertCS& v = dynamic_cast<const WKTVertCS&>(*c.tail);
      WKT_CHECK(v.name == UTF8String("Newlyn"));
      WKT_CHECK(v.datum.name == UTF8String("Ordnance Datum Newlyn"));
      WKT_CHECK(v.datum.datumType == 2005.0);
      WKTCheckAuthority(v.datum.authority, "EPSG", "5101");
      WKT_CHECK(v.unit.name == UTF8String("metre"));
      WKT_CHECK(v.unit.conversionFactor == 1.0);
      WKTCheckAuthority(v.unit.authority, "EPSG", "9001");
      WKT_CHECK(v.axis);
      if (v.axis) {
        WKT_CHECK(v.axis->name == UTF8String("Up"));
        WKT_CHECK(v.axis->direction == WKTAxis::UP);
      }
      WKTCheckAuthority(v.authority, "EPSG", "5701");
    }
    WKTCheckAuthority(c.authority, "EPSG", "7405");
  }
}

// The constructor of this static object runs during static initialisation, handing over the name
// and the function; no code here calls TestWKT directly.
static TestCollector::Registrar sRegisterTestWKT("TestWKT", &TestWKT);
