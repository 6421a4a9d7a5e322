#pragma once
// Polymorphic persisted objects: the interface, and the process-wide registry of
// factories by class identifier that rebuilds them from a stream.
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "PersistIOStream.h"
#include "UTFString.h"

class IPersistable {
 public:
  typedef IPersistable* (*Factory)(PersistIStream&);

  class Error : public std::exception {
   public:
    explicit Error(const UTF8String& message) : fMessage(message) {}
    const char* what() const noexcept override { return fMessage.c_str(); }

   private:
    UTF8String fMessage;
  };

  virtual ~IPersistable() = default;
  virtual ClassID GetClassID() const = 0;
  // Writes the object's data, without its class identifier.
  virtual void PersistToImpl(PersistOStream& os) const = 0;

  // Writes the class identifier, then the data.
  void PersistTo(PersistOStream& os) const {
    os << GetClassID();
    PersistToImpl(os);
  }

  // A second registration of an identifier replaces the first. Called by static
  // initialisers only.
  static void RegisterPersistableObjectClass(const ClassID& id, Factory factory);
  static bool IsClassRegistered(const ClassID& id);
  static std::size_t RegisteredClassCount();
  // The registered identifiers, in byte order.
  static std::vector<ClassID> RegisteredClassIDs();
  // Reads a class identifier and returns a new object (owned by the caller) that the
  // registered factory reads from the rest of the stream; Error for an unknown class.
  static IPersistable* InitializeFrom(PersistIStream& is);
  // Reads a persisted object and keeps it only if it is a T: null otherwise.
  template <class T>
  static std::unique_ptr<T> InitializeAs(PersistIStream& is) {
    std::unique_ptr<IPersistable> object(InitializeFrom(is));
    T* typed = dynamic_cast<T*>(object.get());
    if (typed) object.release();
    return std::unique_ptr<T>(typed);
  }
  // Error "Cannot construct class <id>.  Varmolt may be missing a plug-in."
  [[noreturn]] static void ThrowCannotConstruct(const ClassID& id);
};

// Reads a class identifier and throws unless it is exactly the expected one.
void ReadAndVerifyClassID(const ClassID& expected, PersistIStream& is);

// Defines RPOC_<Class>, whose static instance registers a factory that constructs
// Class from a stream under the identifier ID.
#define VRM_REGISTER_PERSISTABLE_CLASS(Class, ID)                                         \
  class RPOC_##Class {                                                                    \
   public:                                                                                \
    RPOC_##Class() { IPersistable::RegisterPersistableObjectClass(ClassID(ID), &Factory); } \
    static IPersistable* Factory(PersistIStream& is) { return new Class(is); }            \
  };                                                                                      \
  static RPOC_##Class sRPOC_##Class
