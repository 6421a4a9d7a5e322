// The interruption interface and the nil interruption.
#include "Interruption.h"

#include "NumericalInverse.h"

namespace IInterruption {

// Nil has no state, so the version is all that is written.
void Nil::PersistToImpl(PersistOStream& os) const { os << PersistObjectVersion(kPersistVersion3); }

// There is nothing to compare, so any two Nil objects are equal; one of a class derived from Nil
// would match too.
bool Nil::equal(const Base& other) const { return dynamic_cast<const Nil*>(&other) != nullptr; }

std::shared_ptr<const ForwardInterceptor> Nil::GetForwardInterceptorImpl(const ForwardTransformation&) const {
  return NewNullForwardInterceptor();
}

std::shared_ptr<Base> Nil::CloneImpl() const { return std::make_shared<Nil>(); }

std::shared_ptr<Base> NewNil() { return std::make_shared<Nil>(); }

}  // namespace IInterruption
