#pragma once
// The typed parameters of projections: the filters that validate and correct a
// value, the value types with their text forms and persisted records, the
// parameter array, the provider/dependent links with the active and visible
// states built on them, and the specification of distortion colouring.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "Coordinates.h"
#include "IPersistable.h"
#include "UTFString.h"
#include "VrmBase.h"

class ParserString;

// ===========================================================================
// Filters

// The filters of one value type T. Derived is the filter class at the root of
// the type's hierarchy; filters derived from it compare against it and clone
// into a pointer to it, so filters are compared as the root class (equality
// need not be symmetric). Filters hold no data and are shared between values.
template <class Derived, class T>
class ParameterFilter : public IPersistable {
 public:
  using value_type = T;
  using root_type = Derived;

  ~ParameterFilter() override = default;
  // Writes the version word 3.0.0.0, the filter's whole record.
  void PersistToImpl(PersistOStream& os) const override { os << PersistObjectVersion(kPersistVersion3); }
  virtual bool operator==(const Derived& other) const = 0;
  virtual bool operator!=(const Derived& other) const { return !this->operator==(other); }
  virtual std::shared_ptr<Derived> Clone() const = 0;
  // Whether the value is acceptable.
  virtual bool Verify(const T& value) const = 0;
  // The same verdict (through the one-argument form), and in corrected the value
  // to keep: the value itself, its corrected form, or the filter's fallback.
  virtual bool Verify(const T& value, T* corrected) const = 0;
  // Adjusts a value just read from a stream; the framework's filters keep it.
  virtual void Update(T&) const {}

 protected:
  ParameterFilter() = default;
  ParameterFilter(const ParameterFilter&) = default;
  // Reads the version word and accepts only 3.0.0.0.
  explicit ParameterFilter(PersistIStream& is) { ReadAndCheckVersion(is); }
};

// Declares the constructors, class identifier and Clone of a filter class.
#define VRM_PARAMETER_FILTER_CLASS(Self, Base)                      \
 public:                                                            \
  Self() = default;                                                 \
  Self(const Self&) = default;                                      \
  explicit Self(PersistIStream& is) : Base(is) {}                   \
  static const char* ClassName() { return #Self; }                  \
  ClassID GetClassID() const override { return ClassName(); }       \
  std::shared_ptr<root_type> Clone() const override { return std::make_shared<Self>(*this); }

class BooleanFilter : public ParameterFilter<BooleanFilter, bool> {
  VRM_PARAMETER_FILTER_CLASS(BooleanFilter, ParameterFilter)
  bool operator==(const BooleanFilter&) const override { return true; }
  bool Verify(const bool& value) const override;
  bool Verify(const bool& value, bool* corrected) const override;
};

// Accepts code points below 0x1FFFFF; the fallback is 1.
class CharacterFilter : public ParameterFilter<CharacterFilter, uint32_t> {
  VRM_PARAMETER_FILTER_CLASS(CharacterFilter, ParameterFilter)
  bool operator==(const CharacterFilter&) const override { return true; }
  bool Verify(const uint32_t& value) const override;
  bool Verify(const uint32_t& value, uint32_t* corrected) const override;
};

class WholeFilter : public ParameterFilter<WholeFilter, uint32_t> {
  VRM_PARAMETER_FILTER_CLASS(WholeFilter, ParameterFilter)
  bool operator==(const WholeFilter&) const override { return true; }
  bool Verify(const uint32_t& value) const override;
  bool Verify(const uint32_t& value, uint32_t* corrected) const override;
};

class IntegerFilter : public ParameterFilter<IntegerFilter, int32_t> {
  VRM_PARAMETER_FILTER_CLASS(IntegerFilter, ParameterFilter)
  bool operator==(const IntegerFilter&) const override { return true; }
  bool Verify(const int32_t& value) const override;
  bool Verify(const int32_t& value, int32_t* corrected) const override;
};

class StringFilter : public ParameterFilter<StringFilter, UTF8String> {
  VRM_PARAMETER_FILTER_CLASS(StringFilter, ParameterFilter)
  bool operator==(const StringFilter&) const override { return true; }
  bool Verify(const UTF8String& value) const override;
  bool Verify(const UTF8String& value, UTF8String* corrected) const override;
};

// Accepts any number but NaN; the fallback is 0. Equal only to a plain RealFilter.
class RealFilter : public ParameterFilter<RealFilter, double> {
  VRM_PARAMETER_FILTER_CLASS(RealFilter, ParameterFilter)
  bool operator==(const RealFilter& other) const override;
  bool Verify(const double& value) const override;
  bool Verify(const double& value, double* corrected) const override;
};

// Accepts [0, 1]. It has no class identifier of its own: it is written as a
// RealFilter and reads back as one.
class ParametricFilter : public RealFilter {
 public:
  ParametricFilter() = default;
  ParametricFilter(const ParametricFilter&) = default;
  std::shared_ptr<RealFilter> Clone() const override { return std::make_shared<ParametricFilter>(*this); }
  bool operator==(const RealFilter&) const override { return true; }
  using RealFilter::Verify;
  bool Verify(const double& value) const override;
};

// Accepts any angle but NaN and wraps one beyond +-180 into [-180, 180); the fallback is 0.
class DegreesFilter : public ParameterFilter<DegreesFilter, vrm::Degrees> {
  VRM_PARAMETER_FILTER_CLASS(DegreesFilter, ParameterFilter)
  bool operator==(const DegreesFilter&) const override { return true; }
  bool Verify(const vrm::Degrees& value) const override;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

// Accepts any angle but NaN and wraps one beyond +-pi; the fallback is 0.
class RadiansFilter : public ParameterFilter<RadiansFilter, vrm::Radians> {
  VRM_PARAMETER_FILTER_CLASS(RadiansFilter, ParameterFilter)
  bool operator==(const RadiansFilter&) const override { return true; }
  bool Verify(const vrm::Radians& value) const override;
  bool Verify(const vrm::Radians& value, vrm::Radians* corrected) const override;
};

// Accepts a point with its latitude in [-90, 90] and no NaN; a rejected point
// leaves the corrected value as it was.
class SphericalFilter : public ParameterFilter<SphericalFilter, SphericalDegrees> {
  VRM_PARAMETER_FILTER_CLASS(SphericalFilter, ParameterFilter)
  bool operator==(const SphericalFilter&) const override { return true; }
  bool Verify(const SphericalDegrees& value) const override;
  bool Verify(const SphericalDegrees& value, SphericalDegrees* corrected) const override;
};

// Accepts a vector without NaN; a rejected vector leaves the corrected value as it was.
class CartesianFilter : public ParameterFilter<CartesianFilter, Vector2> {
  VRM_PARAMETER_FILTER_CLASS(CartesianFilter, ParameterFilter)
  bool operator==(const CartesianFilter&) const override { return true; }
  bool Verify(const Vector2& value) const override;
  bool Verify(const Vector2& value, Vector2* corrected) const override;
};

// Accepts latitudes strictly between the poles; the fallback is 45.
class StandardParallelFilter : public DegreesFilter {
  VRM_PARAMETER_FILTER_CLASS(StandardParallelFilter, DegreesFilter)
  bool operator==(const DegreesFilter& other) const override;
  bool Verify(const vrm::Degrees& value) const override;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

// Accepts latitudes from pole to pole; the fallback is 45.
class StandardParallelWithPolesFilter : public DegreesFilter {
  VRM_PARAMETER_FILTER_CLASS(StandardParallelWithPolesFilter, DegreesFilter)
  bool operator==(const DegreesFilter& other) const override;
  bool Verify(const vrm::Degrees& value) const override;
  bool Verify(const vrm::Degrees& value, vrm::Degrees* corrected) const override;
};

// ===========================================================================
// Values

// The type codes; persisted as 16 bits.
enum class ProjectionParameterTypes : uint32_t {
  Nil = 0,
  String = 1,
  Boolean = 2,
  ArcDistance = 3,
  SphericalPoint = 4,
  Character = 5,
  Whole = 6,
  Integer = 7,
  Real = 8,
  Degrees = 9,
  Radians = 10,
  Latitude = 11,
  Longitude = 12,
  Cartesian = 13,
  Enumeration = 14,
  Union = 15,
  StaticText = 16,
};

// A titled, typed parameter value. Values are shared as constants once they are
// in an array; whoever changes one changes a clone.
class ProjectionParameterValue : public IPersistable {
 public:
  ~ProjectionParameterValue() override = 0;

  virtual void SetTitle(const UTF8String& title);
  virtual UTF8String GetTitle() const;
  // Reads the value's text form at the parser's mark.
  virtual bool Retrieve(ParserString& text) = 0;
  // The value's text form. The leading digits of the precision text give the
  // number of decimals of the types that write numbers.
  virtual UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const = 0;
  virtual ProjectionParameterTypes GetType() const;
  virtual UTF8String GetTypeName() const;
  // A new value equal to this one, sharing its filter.
  virtual std::shared_ptr<ProjectionParameterValue> Clone() const = 0;
  // Equal type codes and equal values; titles and filters take no part.
  virtual bool operator==(const ProjectionParameterValue& other) const = 0;
  virtual bool operator!=(const ProjectionParameterValue& other) const { return !this->operator==(other); }

  // The name of a type code ("nil", "UTF8String", ..., "union").
  static UTF8String TypeName(ProjectionParameterTypes type);
  // The precision a precision text gives: `none` without a text, 0 when it does not
  // begin with a digit, else its leading digits, at most 255.
  static unsigned char PrecisionOf(const std::optional<UTF8String>& precision, unsigned char none);

 protected:
  ProjectionParameterValue(const UTF8String& title, ProjectionParameterTypes type);
  ProjectionParameterValue(const ProjectionParameterValue&) = default;
  ProjectionParameterValue& operator=(const ProjectionParameterValue&) = default;
  // Reads the record's frame: version, type code (which must be `type`), title
  // and the version of the subclass's part.
  ProjectionParameterValue(PersistIStream& is, ProjectionParameterTypes type);
  // Writes the frame; subclasses write their own fields after it.
  void PersistToImpl(PersistOStream& os) const override;

 private:
  ProjectionParameterTypes fType;
  UTF8String fTitle;
};

using ProjectionParameterValuePtr = std::shared_ptr<const ProjectionParameterValue>;

// What the filtered value types share: the value, its shared filter and the
// record of both. Derived is the concrete class, Filter the root filter class.
template <class Derived, class Filter, ProjectionParameterTypes Code>
class FilteredParameterValue : public ProjectionParameterValue {
 public:
  using value_type = typename Filter::value_type;
  using FilterPtr = std::shared_ptr<Filter>;

  static constexpr ProjectionParameterTypes kType = Code;

  ClassID GetClassID() const override { return Derived::ClassName(); }
  std::shared_ptr<ProjectionParameterValue> Clone() const override {
    return std::make_shared<Derived>(static_cast<const Derived&>(*this));
  }
  bool operator==(const ProjectionParameterValue& other) const override {
    if (other.GetType() != GetType()) return false;
    const auto* same = dynamic_cast<const Derived*>(&other);
    return same && fValue == same->fValue;
  }
  void PersistToImpl(PersistOStream& os) const override;

  virtual value_type Get() const { return fValue; }
  // Stores what the filter keeps of the value and returns its verdict.
  virtual bool Set(const value_type& value) { return fFilter->Verify(value, &fValue); }
  // A null filter is ignored: a value always has one.
  virtual void SetFilter(FilterPtr filter) {
    if (filter) fFilter = std::move(filter);
  }
  virtual FilterPtr GetFilter() const { return fFilter; }

 protected:
  FilteredParameterValue(const UTF8String& title, const value_type& value, FilterPtr filter)
      : ProjectionParameterValue(title, Code), fValue(value), fFilter(filter ? std::move(filter) : std::make_shared<Filter>()) {}
  FilteredParameterValue(const FilteredParameterValue&) = default;
  // Reads the frame, the filter and the value, then lets the filter update the value.
  explicit FilteredParameterValue(PersistIStream& is);

  value_type fValue;
  FilterPtr fFilter;
};

// Declares the constructors every filtered value type has.
#define VRM_FILTERED_VALUE_CLASS(Self, Default)                                                    \
 public:                                                                                           \
  explicit Self(const UTF8String& title) : Self(title, Default) {}                                 \
  Self(const UTF8String& title, const value_type& value, FilterPtr filter = nullptr)               \
      : FilteredParameterValue(title, value, std::move(filter)) {}                                 \
  Self(const Self&) = default;                                                                     \
  explicit Self(PersistIStream& is) : FilteredParameterValue(is) {}                                \
  static const char* ClassName() { return #Self; }

class NilParameterValue : public ProjectionParameterValue {
 public:
  explicit NilParameterValue(const UTF8String& title = UTF8String());
  NilParameterValue(const NilParameterValue&) = default;
  explicit NilParameterValue(PersistIStream& is);
  static const char* ClassName() { return "NilParameterValue"; }
  ClassID GetClassID() const override { return ClassName(); }
  // Always true; nothing is read.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  std::shared_ptr<ProjectionParameterValue> Clone() const override;
  bool operator==(const ProjectionParameterValue& other) const override;
};

// A text shown to the user; it is no value, so it never changes by Retrieve and all are equal.
class StaticTextParameterValue : public ProjectionParameterValue {
 public:
  explicit StaticTextParameterValue(const UTF8String& title, const UTF8String& text = UTF8String());
  StaticTextParameterValue(const StaticTextParameterValue&) = default;
  explicit StaticTextParameterValue(PersistIStream& is);
  static const char* ClassName() { return "StaticTextParameterValue"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  // Reads a quoted text and drops it.
  bool Retrieve(ParserString& text) override;
  // The text between double quotes.
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  std::shared_ptr<ProjectionParameterValue> Clone() const override;
  bool operator==(const ProjectionParameterValue& other) const override;

  virtual UTF8String Get() const { return fText; }
  virtual bool Set(const UTF8String& text);

 private:
  UTF8String fText;
};

class StringParameterValue
    : public FilteredParameterValue<StringParameterValue, StringFilter, ProjectionParameterTypes::String> {
  VRM_FILTERED_VALUE_CLASS(StringParameterValue, UTF8String())
  // Reads a quoted text (no quote inside) through the filter.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
};

// Its filter is not persisted: a value read back has a new default filter.
class BooleanParameterValue
    : public FilteredParameterValue<BooleanParameterValue, BooleanFilter, ProjectionParameterTypes::Boolean> {
  VRM_FILTERED_VALUE_CLASS(BooleanParameterValue, false)
  // One of true, True, TRUE, false, False, FALSE right at the mark; no filter.
  bool Retrieve(ParserString& text) override;
  // "True" or "False".
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  // Stores the value only when the filter accepts it.
  bool Set(const bool& value) override;
};

// One code point; 65 (A) by default.
class CharacterParameterValue
    : public FilteredParameterValue<CharacterParameterValue, CharacterFilter, ProjectionParameterTypes::Character> {
  VRM_FILTERED_VALUE_CLASS(CharacterParameterValue, 65u)
  // Takes the character at the mark without moving the mark.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  // A text of one character apart from blanks (blanks alone give the first blank).
  virtual bool Read(const UTF8String& text);
  virtual UTF8String Write() const;
};

class WholeParameterValue
    : public FilteredParameterValue<WholeParameterValue, WholeFilter, ProjectionParameterTypes::Whole> {
  VRM_FILTERED_VALUE_CLASS(WholeParameterValue, 0u)
  // An unsigned decimal number of 32 bits; a larger one fails and changes nothing.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  virtual bool Read(const UTF8String& text);
  virtual UTF8String Write() const;
};

class IntegerParameterValue
    : public FilteredParameterValue<IntegerParameterValue, IntegerFilter, ProjectionParameterTypes::Integer> {
  VRM_FILTERED_VALUE_CLASS(IntegerParameterValue, 0)
  // A signed decimal number of 32 bits; one out of range fails and changes nothing.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  virtual bool Read(const UTF8String& text);
  virtual UTF8String Write() const;
};

class RealParameterValue
    : public FilteredParameterValue<RealParameterValue, RealFilter, ProjectionParameterTypes::Real> {
  VRM_FILTERED_VALUE_CLASS(RealParameterValue, 0.0)
  // A number, its integer digits grouped by commas or not; "***" keeps the value. No filter.
  bool Retrieve(ParserString& text) override;
  // With grouping; 12 decimals without a precision text.
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  virtual UTF8String Store(unsigned char precision) const;
  virtual bool Read(const UTF8String& text);
  virtual UTF8String Write(unsigned char precision, bool grouping) const;
};

// The five angle types. An angle text may begin with the radian mark (U+00AE),
// which introduces a number in the value's own unit; otherwise the text is in degrees.
template <class Derived, class Filter, ProjectionParameterTypes Code, unsigned char DefaultPrecision>
class AngleParameterValue : public FilteredParameterValue<Derived, Filter, Code> {
  using Base = FilteredParameterValue<Derived, Filter, Code>;

 public:
  using typename Base::FilterPtr;
  using typename Base::value_type;
  static constexpr bool kRadians = std::is_same_v<value_type, vrm::Radians>;

  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override {
    return Store(ProjectionParameterValue::PrecisionOf(precision, DefaultPrecision));
  }
  // Degrees, minutes and seconds; the radian mark and a decimal number for radians.
  virtual UTF8String Store(unsigned char precision) const;
  // A number in the value's unit and nothing else but blanks, through the filter.
  virtual bool Read(const UTF8String& text);
  // As Store, without the radian mark.
  virtual UTF8String Write(unsigned char precision) const;

 protected:
  using Base::Base;
};

#define VRM_ANGLE_VALUE_CLASS(Self, Filter, Code, Precision)                                     \
  class Self : public AngleParameterValue<Self, Filter, Code, Precision> {                       \
   public:                                                                                       \
    explicit Self(const UTF8String& title) : Self(title, value_type(0)) {}                       \
    Self(const UTF8String& title, const value_type& value, FilterPtr filter = nullptr)           \
        : AngleParameterValue(title, value, std::move(filter)) {}                                \
    Self(const Self&) = default;                                                                 \
    explicit Self(PersistIStream& is) : AngleParameterValue(is) {}                               \
    static const char* ClassName() { return #Self; }                                             \
  }

VRM_ANGLE_VALUE_CLASS(DegreesParameterValue, DegreesFilter, ProjectionParameterTypes::Degrees, 12);
VRM_ANGLE_VALUE_CLASS(RadiansParameterValue, RadiansFilter, ProjectionParameterTypes::Radians, 12);
VRM_ANGLE_VALUE_CLASS(LatitudeParameterValue, DegreesFilter, ProjectionParameterTypes::Latitude, 8);
VRM_ANGLE_VALUE_CLASS(LongitudeParameterValue, DegreesFilter, ProjectionParameterTypes::Longitude, 8);

// An angular distance held in degrees; constructed from radians.
class ArcDistanceParameterValue : public AngleParameterValue<ArcDistanceParameterValue, DegreesFilter,
                                                             ProjectionParameterTypes::ArcDistance, 12> {
 public:
  explicit ArcDistanceParameterValue(const UTF8String& title) : ArcDistanceParameterValue(title, vrm::Radians(0)) {}
  ArcDistanceParameterValue(const UTF8String& title, vrm::Radians distance, FilterPtr filter = nullptr)
      : AngleParameterValue(title, vrm::Degrees(distance), std::move(filter)) {}
  ArcDistanceParameterValue(const ArcDistanceParameterValue&) = default;
  explicit ArcDistanceParameterValue(PersistIStream& is) : AngleParameterValue(is) {}
  static const char* ClassName() { return "ArcDistanceParameterValue"; }
};

// A point on the sphere in degrees; its height is not persisted.
class SphericalPointParameterValue
    : public FilteredParameterValue<SphericalPointParameterValue, SphericalFilter,
                                    ProjectionParameterTypes::SphericalPoint> {
  VRM_FILTERED_VALUE_CLASS(SphericalPointParameterValue, SphericalDegrees(0, 0, 0))
  // "(" latitude, longitude ")" with hemisphere letters; no filter.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  // A latitude and a longitude text, each with optional hemisphere letter, through the filter.
  virtual bool Read(const UTF8String& latitude, const UTF8String& longitude);
  virtual void Write(unsigned char precision, UTF8String& latitude, UTF8String& longitude) const;
};

// A plane vector in the projection's units.
class CartesianParameterValue
    : public FilteredParameterValue<CartesianParameterValue, CartesianFilter, ProjectionParameterTypes::Cartesian> {
  VRM_FILTERED_VALUE_CLASS(CartesianParameterValue, Vector2(0, 0))
  // "[" x "," y "]" straight into the value; no filter. When the brackets and the
  // comma are there but a number is not, both coordinates become NaN.
  bool Retrieve(ParserString& text) override;
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  // "[x, y]" without grouping.
  virtual UTF8String Store(unsigned char precision) const;
  virtual bool Read(const UTF8String& x, const UTF8String& y);
  // Each coordinate with grouping.
  virtual void Write(unsigned char precision, UTF8String& x, UTF8String& y) const;
};

// The named choices of the two choice types, each with its flags. Indices at or
// beyond the count raise std::out_of_range.
class ParameterChoices {
 public:
  std::size_t Count() const { return fNames.size(); }
  void Add(const UTF8String& name, bool checked);
  const UTF8String& Name(std::size_t index) const;
  bool Flag(const std::vector<bool>& flags, std::size_t index) const;
  void SetFlag(std::vector<bool>& flags, std::size_t index, bool on);
  // The index of the first choice with that name, or Count().
  std::size_t Find(const UTF8String& name) const;
  bool operator==(const ParameterChoices& other) const;

  void Write(PersistOStream& os, bool withChecked) const;
  void Read(PersistIStream& is, bool withChecked);

  std::vector<UTF8String> fNames;
  std::vector<bool> fChecked, fVisible, fEnabled;
};

// One pick among named choices.
class EnumerationParameterValue : public ProjectionParameterValue {
 public:
  explicit EnumerationParameterValue(const UTF8String& title);
  EnumerationParameterValue(const EnumerationParameterValue&) = default;
  // A stored pick at or beyond a non-zero number of choices raises the reader's error.
  explicit EnumerationParameterValue(PersistIStream& is);
  static const char* ClassName() { return "EnumerationParameterValue"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  // "enumeration{name}"; picks the first choice of that name.
  bool Retrieve(ParserString& text) override;
  // "enumeration{name}", "enumeration{}" without choices.
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  std::shared_ptr<ProjectionParameterValue> Clone() const override;
  bool operator==(const ProjectionParameterValue& other) const override;

  // Appends a visible, enabled choice.
  virtual EnumerationParameterValue& operator+=(const UTF8String& name);
  virtual uint16_t Count() const { return static_cast<uint16_t>(fChoices.Count()); }
  virtual uint16_t Get() const { return fPick; }
  // Ignored for an index beyond the choices.
  virtual void Pick(uint16_t index);
  virtual UTF8String GetChoiceName(uint16_t index) const { return fChoices.Name(index); }
  virtual void SetChoiceEnable(uint16_t index, bool on) { fChoices.SetFlag(fChoices.fEnabled, index, on); }
  virtual void SetChoiceVisible(uint16_t index, bool on) { fChoices.SetFlag(fChoices.fVisible, index, on); }
  virtual bool GetChoiceEnable(uint16_t index) const { return fChoices.Flag(fChoices.fEnabled, index); }
  virtual bool GetChoiceVisible(uint16_t index) const { return fChoices.Flag(fChoices.fVisible, index); }

 private:
  uint16_t fPick = 0;
  ParameterChoices fChoices;
};

// Any set of named choices.
class UnionParameterValue : public ProjectionParameterValue {
 public:
  explicit UnionParameterValue(const UTF8String& title);
  UnionParameterValue(const UnionParameterValue&) = default;
  explicit UnionParameterValue(PersistIStream& is);
  static const char* ClassName() { return "UnionParameterValue"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  // "union{A, C}": checks the named choices (it never clears one), also those
  // before a failure.
  bool Retrieve(ParserString& text) override;
  // "union{" the checked names joined by ", " "}".
  UTF8String Store(const std::optional<UTF8String>& precision = std::nullopt) const override;
  std::shared_ptr<ProjectionParameterValue> Clone() const override;
  bool operator==(const ProjectionParameterValue& other) const override;

  // Appends an unchecked, visible, enabled choice.
  virtual UnionParameterValue& operator+=(const UTF8String& name);
  uint16_t Count() const { return static_cast<uint16_t>(fChoices.Count()); }
  virtual UTF8String GetChoiceName(uint16_t index) const { return fChoices.Name(index); }
  virtual void SetChoiceEnable(uint16_t index, bool on) { fChoices.SetFlag(fChoices.fEnabled, index, on); }
  virtual void SetChoiceChecked(uint16_t index, bool on) { fChoices.SetFlag(fChoices.fChecked, index, on); }
  virtual void SetChoiceVisible(uint16_t index, bool on) { fChoices.SetFlag(fChoices.fVisible, index, on); }
  virtual bool GetChoiceEnable(uint16_t index) const { return fChoices.Flag(fChoices.fEnabled, index); }
  virtual bool GetChoiceChecked(uint16_t index) const { return fChoices.Flag(fChoices.fChecked, index); }
  virtual bool GetChoiceVisible(uint16_t index) const { return fChoices.Flag(fChoices.fVisible, index); }

 private:
  ParameterChoices fChoices;
};

// ===========================================================================
// The parameter array

// The ordered parameters of a projection, each with a visible and an enabled
// flag. Indices are not checked.
class ProjectionParameterArray : public IPersistable {
 public:
  ProjectionParameterArray() = default;
  // Deep: every value is cloned.
  ProjectionParameterArray(const ProjectionParameterArray& other);
  ProjectionParameterArray& operator=(const ProjectionParameterArray& other);
  ProjectionParameterArray(ProjectionParameterArray&&) = default;
  ProjectionParameterArray& operator=(ProjectionParameterArray&&) = default;
  // The attribute and value counts must agree, and every object must be a value.
  explicit ProjectionParameterArray(PersistIStream& is);
  ~ProjectionParameterArray() override = default;

  static const char* ClassName() { return "ProjectionParameterArray"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  // A deep copy.
  virtual std::shared_ptr<ProjectionParameterArray> Clone() const;

  uint64_t size() const { return fValues.size(); }
  void push_back(const ProjectionParameterValuePtr& value, bool visible, bool enabled);
  const ProjectionParameterValuePtr& operator[](unsigned long index) const { return fValues[index]; }
  ProjectionParameterValuePtr& operator[](unsigned long index) { return fValues[index]; }
  const ProjectionParameterValuePtr& back() const { return fValues.back(); }
  ProjectionParameterValuePtr& back() { return fValues.back(); }

  bool Visible(unsigned short index) const { return fAttributes[index].visible != 0; }
  void Show(unsigned short index) { SetVisibility(index, true); }
  void Hide(unsigned short index) { SetVisibility(index, false); }
  void SetVisibility(unsigned short index, bool visible) { fAttributes[index].visible = visible ? 1 : 0; }
  bool Enabled(unsigned short index) const { return fAttributes[index].enabled != 0; }
  void Enable(unsigned short index) { SetEnable(index, true); }
  void Disable(unsigned short index) { SetEnable(index, false); }
  void SetEnable(unsigned short index, bool enabled) { fAttributes[index].enabled = enabled ? 1 : 0; }

 private:
  struct Attributes {
    uint8_t visible, enabled;
  };
  std::vector<Attributes> fAttributes;
  std::vector<ProjectionParameterValuePtr> fValues;
};

// Same count and, index by index, equal flags and values that are not unequal.
bool operator==(const ProjectionParameterArray& a, const ProjectionParameterArray& b);

class ProjectionInvariants;
// The new projection's defaults with the current values carried over where a
// current value has the same title and type name (and, for enumerations, the
// same choices); static texts and prohibited parameters keep the default. The
// result has the defaults' length, order and flags and shares their values.
ProjectionParameterArray MatchParameters(const ProjectionInvariants& invariants,
                                         const ProjectionParameterArray& defaults,
                                         const ProjectionParameterArray& current);

// ===========================================================================
// Provider and dependent links

class ProviderDependentError : public std::exception {
 public:
  enum ProviderDependentErrors : int32_t {
    notAProvider = 0,
    notADependent = 1,
    alreadyAProvider = 2,
    alreadyADependent = 3,
  };
  explicit ProviderDependentError(ProviderDependentErrors code) : fCode(code) {}
  ProviderDependentErrors Code() const { return fCode; }
  // "ProviderDependentError: " and the code's name, or "unknown error".
  const char* what() const noexcept override;

 private:
  ProviderDependentErrors fCode;
};

class Dependent;

// Tells its dependents when what it provides changes. Links are recorded on both
// sides; destroying either side removes its links from the partners.
class Provider {
 public:
  Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  ~Provider();

  // With both, the link is also recorded in the dependent's providers.
  void Plus(Dependent* dependent, bool both);
  Provider& operator+=(Dependent* dependent);
  void AddDependent(Dependent* dependent) { Plus(dependent, true); }
  void Minus(Dependent* dependent, bool both);
  Provider& operator-=(Dependent* dependent);
  void SubtractDependent(Dependent* dependent) { Minus(dependent, true); }
  // Notifies each dependent once, in the order they were added.
  void NotifyDependents() const;

  const std::vector<Dependent*>& Dependents() const { return fDependents; }

 private:
  friend class Dependent;
  std::vector<Dependent*> fDependents;
};

class Dependent {
 public:
  Dependent(const Dependent&) = delete;
  Dependent& operator=(const Dependent&) = delete;
  virtual ~Dependent();

  void Plus(Provider* provider, bool both);
  Dependent& operator+=(Provider* provider);
  void AddProvider(Provider* provider) { Plus(provider, true); }
  void Minus(Provider* provider, bool both);
  Dependent& operator-=(Provider* provider);
  void SubtractProvider(Provider* provider) { Minus(provider, true); }
  virtual void Notify(const Provider& changed) = 0;

  const std::vector<Provider*>& Providers() const { return fProviders; }

 protected:
  Dependent() = default;

 private:
  friend class Provider;
  std::vector<Provider*> fProviders;
};

// An active flag that notifies its dependents when it changes.
class ActiveInactive : public Dependent, public Provider {
 public:
  ActiveInactive() = default;
  // Links to a dependent or to a provider, by the partner's type.
  using Dependent::Plus;
  using Dependent::Minus;
  using Dependent::operator+=;
  using Dependent::operator-=;
  using Provider::Plus;
  using Provider::Minus;
  using Provider::operator+=;
  using Provider::operator-=;
  void Notify(const Provider&) override {}
  virtual bool IsActive() const { return fActive; }
  void SetActive(bool active);

 private:
  bool fActive = true;
};

// A visible flag that notifies its dependents when it changes.
class VisibleInvisible : public Dependent, public Provider {
 public:
  VisibleInvisible() = default;
  // Links to a dependent or to a provider, by the partner's type.
  using Dependent::Plus;
  using Dependent::Minus;
  using Dependent::operator+=;
  using Dependent::operator-=;
  using Provider::Plus;
  using Provider::Minus;
  using Provider::operator+=;
  using Provider::operator-=;
  void Notify(const Provider&) override {}
  virtual bool IsVisible() const { return fVisible; }
  void SetVisible(bool visible);

 private:
  bool fVisible = true;
};

// ===========================================================================
// Distortion colouring

// How a map colours distortion. Immutable once built.
class DistortionSpec : public IPersistable {
 public:
  enum Type : uint32_t { angular = 0, areal = 1, mixed = 2, scalar = 3 };
  enum Transform : uint32_t { linear = 0, logarithmic = 1, infinite = 2 };

  DistortionSpec() = default;
  DistortionSpec(Type type, Transform transform, unsigned short gradations, unsigned short colorScheme,
                 vrm::Radians minimumAngular, vrm::Radians maximumAngular, double minimumArea, double maximumArea);
  // An areal specification with linear mapping reads back as scalar. A type above
  // 3 or a transform above 2 raises the reader's error.
  explicit DistortionSpec(PersistIStream& is);

  static const char* ClassName() { return "DistortionSpec"; }
  ClassID GetClassID() const override { return ClassName(); }
  void PersistToImpl(PersistOStream& os) const override;
  std::shared_ptr<DistortionSpec> Clone() const { return std::make_shared<DistortionSpec>(*this); }
  // Every field equal; a NaN range end is equal to nothing.
  bool equal(const DistortionSpec& other) const;

  Type GetType() const { return fType; }
  Transform GetTransform() const { return fTransform; }
  unsigned short GetGradations() const { return fGradations; }
  unsigned short GetColorScheme() const { return fColorScheme; }
  vrm::Radians GetMinimumAngular() const { return fMinimumAngular; }
  vrm::Radians GetMaximumAngular() const { return fMaximumAngular; }
  double GetMinimumArea() const { return fMinimumArea; }
  double GetMaximumArea() const { return fMaximumArea; }

  // The texts of a listed specification: "mixed ", "infinite mapping ",
  // "with 17 gradations", "using green/magenta ".
  static UTF8String TypeText(Type type);
  static UTF8String TransformText(Transform transform);
  static UTF8String GradationsText(unsigned short gradations);
  static UTF8String ColorSchemeText(unsigned short colorScheme);

 private:
  Type fType = mixed;
  Transform fTransform = infinite;
  unsigned short fGradations = 17;
  unsigned short fColorScheme = 0;
  vrm::Radians fMinimumAngular = 0;
  vrm::Radians fMaximumAngular = vrm::pi;
  double fMinimumArea = 0;
  double fMaximumArea = vrm::Infinity;
};
