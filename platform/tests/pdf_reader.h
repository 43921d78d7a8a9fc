// A small reader of the PDF files the virtual printer writes: the cross
// references, the page tree and each page's image, inflated. Tests of the
// printer and of what is printed through it share it.
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace pdftest {

struct Pdf {
  std::string text;
  std::map<int, size_t> objects;  // number -> offset of "n 0 obj"
  bool ok = false;

  explicit Pdf(std::string bytes) : text(std::move(bytes)) {
    if (text.rfind("%PDF-1.4\n", 0) != 0) return;
    size_t sx = text.rfind("startxref\n");
    if (sx == std::string::npos || text.size() < 6 || text.compare(text.size() - 6, 6, "%%EOF\n") != 0) return;
    size_t xref = std::strtoul(text.c_str() + sx + 10, nullptr, 10);
    if (text.compare(xref, 5, "xref\n") != 0) return;
    char* end = nullptr;
    const char* p = text.c_str() + xref + 5;
    long first = std::strtol(p, &end, 10);
    long count = std::strtol(end, &end, 10);
    if (first != 0 || count < 1) return;
    const char* entries = end + 1;  // past the newline
    for (long i = 1; i < count; ++i) {
      const char* e = entries + 20 * i;
      size_t off = std::strtoul(e, nullptr, 10);
      std::string head = std::to_string(i) + " 0 obj\n";
      if (e[17] != 'n' || text.compare(off, head.size(), head) != 0) return;
      objects[int(i)] = off;
    }
    ok = true;
  }

  std::string object(int n) const {
    auto it = objects.find(n);
    if (it == objects.end()) return "";
    size_t e = text.find("endobj", it->second);
    return text.substr(it->second, e - it->second);
  }
  // The integer after `key` in object n (a reference gives its object number).
  long value(int n, const std::string& key) const {
    std::string o = object(n);
    size_t k = o.find(key + " ");
    return k == std::string::npos ? -1 : std::strtol(o.c_str() + k + key.size() + 1, nullptr, 10);
  }
  std::vector<int> pages() const {
    std::vector<int> out;
    std::string tree = object(2);
    size_t k = tree.find("/Kids [");
    if (k == std::string::npos) return out;
    const char* p = tree.c_str() + k + 7;
    char* end = nullptr;
    while (true) {
      long v = std::strtol(p, &end, 10);
      if (end == p) break;
      out.push_back(int(v));
      p = end + 4;  // " 0 R"
    }
    return out;
  }
  // The RGB bytes of a page's image, inflated.
  std::vector<uint8_t> image(int page, int& w, int& h) const {
    int img = int(value(page, "/Im0"));
    w = int(value(img, "/Width"));
    h = int(value(img, "/Height"));
    std::string lengthObj = object(int(value(img, "/Length")));  // "n 0 obj\nLENGTH\n"
    long length = std::strtol(lengthObj.c_str() + lengthObj.find('\n') + 1, nullptr, 10);
    size_t s = text.find("stream\n", objects.at(img)) + 7;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    uLongf n = out.size();
    if (uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(text.data() + s), uLong(length)) != Z_OK ||
        n != out.size())
      out.clear();
    return out;
  }
};

// The RGB bytes of pixel (x, y) of an image `w` wide, as 0xRRGGBB.
inline uint32_t pixel(const std::vector<uint8_t>& rgb, int w, int x, int y) {
  size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
  return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

}  // namespace pdftest
