#pragma once
// Small PDF files written by the tests: numbered objects and a cross-reference table
// built in code, so that every byte of a fixture is known.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace PDFFixtures {

class Builder {
 public:
  // Adds an object; answers its number.
  int Add(const std::string& body) {
    fObjects.push_back(body);
    return int(fObjects.size());
  }
  // A stream object; dict holds the entries without the brackets and without Length.
  int AddStream(const std::string& dict, const std::string& data) {
    return Add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  std::string Bytes(int root) const {
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < fObjects.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + fObjects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(fObjects.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t offset : offsets) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(fObjects.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  std::vector<std::string> fObjects;
};

// The entries of an image XObject's dictionary.
inline std::string ImageDict(unsigned width, unsigned height, unsigned bits = 8,
                             const std::string& colorSpace = "/DeviceRGB", bool withType = true) {
  return std::string(withType ? "/Type /XObject " : "") + "/Subtype /Image /Width " + std::to_string(width) +
         " /Height " + std::to_string(height) + " /BitsPerComponent " + std::to_string(bits) + " /ColorSpace " +
         colorSpace;
}

struct Image {
  std::string name;  // without the solidus
  std::string dict;  // ImageDict
  std::string data;
  std::string extra = "";  // more entries, such as a filter
};

// One page whose resources name the images in their XObject dictionary (in the given
// order) and whose content is the given text; without content the page has none.
inline std::string OnePage(const std::vector<Image>& images, const std::string* content) {
  // Objects: 1 catalogue, 2 page tree, 3 page, then the content and the images.
  const int first = content ? 5 : 4;
  std::string xobjects;
  for (std::size_t i = 0; i < images.size(); ++i)
    xobjects += " /" + images[i].name + " " + std::to_string(first + int(i)) + " 0 R";
  Builder b;
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject <<" + xobjects + " >> >>" +
        (content ? " /Contents 4 0 R" : "") + " >>");
  if (content) b.AddStream("", *content);
  for (const Image& image : images)
    b.AddStream(image.dict + (image.extra.empty() ? "" : " " + image.extra), image.data);
  return b.Bytes(1);
}

inline std::string Pixels(std::size_t bytes) {
  std::string s(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) s[i] = char(i * 7 + 3);
  return s;
}

// Writes bytes to a file of that name in the scratch temporary folder; answers its path.
inline std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace PDFFixtures
