// Stand-in until the special settings exist: no setting is present.
namespace SpecialSettings {
__attribute__((weak)) bool GetNumberOfCores(unsigned int&) { return false; }
}
