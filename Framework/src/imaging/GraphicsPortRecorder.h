#pragma once
// The port that writes every call into a display list, and the replay of a list
// into any port.
#include <cstdint>
#include <memory>
#include <vector>

#include "DisplayList.h"
#include "IGraphicsPort.h"

enum : uint16_t {
  kOpcode_set_source_rgba = 2,
  kOpcode_set_line_width = 3,
  kOpcode_move_to = 4,
  kOpcode_line_to = 5,
  kOpcode_curve_to = 6,
  kOpcode_stroke = 8,
  kOpcode_transform = 9,
  kOpcode_save = 10,
  kOpcode_restore = 11,
  kOpcode_show_text = 12,
  kOpcode_set_dash = 13,
  kOpcode_set_font_size = 14,
  kOpcode_set_font_face = 15,
  kOpcode_fill = 16,
  kOpcode_begin_transparency_group = 17,
  kOpcode_end_transparency_group = 18,
  kOpcode_set_tracking = 19,
};

class GraphicsPortRecorder : public IGraphicsPort {
 public:
  // Holds the list's write stream for its whole life.
  explicit GraphicsPortRecorder(const std::shared_ptr<DisplayList>& list);

  // Every recorded call, unfiltered, in order. Throws cancel_exception when the
  // thread's cancel flag is set, and on unknown or damaged operations.
  static void DangerousReplay(const std::shared_ptr<const DisplayList>& list,
                              const std::shared_ptr<IGraphicsPort>& port);
  // Reads recorded bytes to their end as a replay would and throws what the replay
  // would throw: an unknown operation, a damaged or missing operand, a value the ports
  // refuse, a restore without its save or a group end without its beginning.
  static void CheckRecording(PersistIStream& is);

  VRM_GRAPHICS_PORT_OPERATIONS(override)

 private:
  PersistOStream& Op(uint16_t code);

  std::shared_ptr<DisplayList> fList;
  DisplayList::WriteStreamGetter fWriter;
};

// The matrix as a flags byte and the elements the flags do not imply.
void WriteCompressedMatrix(PersistOStream& os, const GraphicsMatrix& m);
GraphicsMatrix ReadCompressedMatrix(PersistIStream& is);

// One replay function per operation code: reads the operands and calls the port once.
typedef void (*GraphicsPortReplayFunction)(PersistIStream& is, IGraphicsPort& port);
namespace ReplayCollector {
// Indexed by operation code; codes without an operation hold null.
const std::vector<GraphicsPortReplayFunction>& gReplayVector();
}  // namespace ReplayCollector
