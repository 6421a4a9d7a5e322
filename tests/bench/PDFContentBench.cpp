// One 20 MiB content stream in the proportions of a map export (stroked lines,
// filled areas, labels and placed images), tokenized and interpreted with a
// callback that only counts, against qpdf's content parser with a counting callback
// on the same bytes.
#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "PDFParserContent.h"
#include "PDFParserInterpreter.h"

namespace {

// 20,971,520 bytes, a minimum rather than an exact size: MapContent finishes the feature that
// crosses it.
constexpr std::size_t kBytes = std::size_t(20) << 20;

void Number(std::string& out, uint64_t& state, double lo, double hi) {
  char text[32];
  // The trailing space separates the number from the next operand or operator.
  std::snprintf(text, sizeof text, "%.2f ", bench::Uniform(state, lo, hi));
  out += text;
}

// Per hundred features: 85 stroked lines, 5 filled areas, 8 labels and 2 images.
std::string MapContent() {
  std::string out;
  // The extra 4096 bytes hold the last feature, so the string need not grow: at most 59 vertices
  // of 17 bytes each, about 1,000 bytes, plus its operators.
  out.reserve(kBytes + 4096);
  // A fixed seed gives the same stream in every run, so results can be compared.
  uint64_t state = 64;
  out += "q 1 0 0 1 36 36 cm\n";
  while (out.size() < kBytes) {
    // 0 to 84 is a line, 85 to 89 an area, 90 to 97 a label, 98 and 99 an image.
    const uint64_t kind = bench::NextRandom(state) % 100;
    if (kind < 90) {
      const bool fill = kind >= 85;
      out += fill ? "q 0.90 0.85 0.60 rg " : "q 0.20 0.30 0.80 RG 0.50 w [2 1] 0 d ";
      Number(out, state, 0, 1000);
      Number(out, state, 0, 700);
      out += "m\n";
      const int vertices = 20 + int(bench::NextRandom(state) % 40);
      for (int i = 0; i < vertices; ++i) {
        Number(out, state, 0, 1000);
        Number(out, state, 0, 700);
        out += "l\n";
      }
      out += fill ? "h f Q\n" : "S Q\n";
    } else if (kind < 98) {
      out += "BT /F1 8 Tf 1 0 0 1 ";
      Number(out, state, 0, 1000);
      Number(out, state, 0, 700);
      out += "Tm (Orvelstrande) Tj ET\n";
    } else {
      out += "q 200 0 0 100 ";
      Number(out, state, 0, 1000);
      Number(out, state, 0, 700);
      out += "cm /Im1 Do Q\n";
    }
  }
  // Closes the q that opened the stream; each feature balances its own.
  out += "Q\n";
  return out;
}

const std::string& Content() {
  static const std::string content = MapContent();
  return content;
}
void Prepare(const benchmark::State&) { Content(); }

void Ours(benchmark::State& state) {
  const std::string& text = Content();
  for (auto _ : state) {
    int64_t operators = 0;
    // Tokenizing and interpreting are both timed, since qpdf's parser also starts from the raw
    // bytes.
    const PDFParser::Content content = PDFParser::TokenizeContent(text);
    PDFParser::Interpret(nullptr, content,
                         [&](PDFParser::Op, const PDFParser::GraphicsState&, const PDFParser::OperandVector&) {
                           ++operators;
                         });
    benchmark::DoNotOptimize(operators);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

class Counter : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    // qpdf reports operands through this same call, so they are filtered out here.
    if (object.isOperator()) ++fOperators;
  }
  void handleEOF() override {}
  int64_t fOperators = 0;
};

void Qpdf(benchmark::State& state) {
  const std::string& text = Content();
  // Declared before the stream it owns, so it is destroyed after the handle.
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, text);
  for (auto _ : state) {
    // A new counter per iteration, so that counts don't accumulate.
    Counter counter;
    QPDFObjectHandle::parseContentStream(stream, &counter);
    benchmark::DoNotOptimize(counter.fOperators);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

const bool sRegistered = [] {
  // Setup builds the shared content before timing starts, so the benchmark that runs first doesn't
  // pay for it.
  benchmark::RegisterBenchmark("PDFContent/ours", &Ours)->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PDFContent/qpdf", &Qpdf)->Setup(&Prepare)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
