/*
 * Holds the one colour panel, created when first asked for.
 */
#include "ColorPanel.h"

namespace Platform {

ColorPanel& SharedColorPanel() {
  static ColorPanel panel;
  return panel;
}

}  // namespace Platform
