// The virtual printer's output: a PDF file with one page a sheet, each page
// the sheet's pixels as one RGB image, compressed with zlib. Objects are
// written as the pages end; the page tree, the cross-reference table and the
// trailer follow at the end of the document.
//
// Object numbers: 1 the catalog, 2 the page tree, 3 the document
// information; then per page the page, its contents, its image and the
// image's length.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "platform/kernel.h"

namespace ql::platform::gdi::detail {

namespace {
// A PDF literal string: parentheses and backslashes escaped, bytes outside
// printable ASCII in octal.
std::string literal(const std::string& s) {
  std::string out = "(";
  for (unsigned char c : s) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c > 0x7E) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + ")";
}

// Points (1/72 inch) for a length in pixels at `dpi`, with up to 3 decimals.
std::string points(int pixels, int dpi) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", double(pixels) * 72.0 / dpi);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
}  // namespace

struct PdfWriter {
  std::string path;
  HFILE file = HFILE_ERROR;
  size_t pos = 0;
  bool failed = false;
  std::vector<size_t> offsets{0};  // offset of each object, by number
  std::vector<int> pages;          // object numbers of the pages

  ~PdfWriter() { abort(); }

  void put(const void* p, size_t n) {
    if (failed || file == HFILE_ERROR) return;
    if (n && _hwrite(file, p, static_cast<LONG>(n)) != static_cast<LONG>(n)) failed = true;
    pos += n;
  }
  void put(const std::string& s) { put(s.data(), s.size()); }

  int reserve() {
    offsets.push_back(0);
    return static_cast<int>(offsets.size() - 1);
  }
  void begin(int obj) {
    offsets[static_cast<size_t>(obj)] = pos;
    put(std::to_string(obj) + " 0 obj\n");
  }
  void end() { put("endobj\n"); }

  bool open(const std::string& dosPath, const std::string& title) {
    path = dosPath;
    file = _lcreat(path.c_str(), 0);
    if (file == HFILE_ERROR) return false;
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    int catalog = reserve(), tree = reserve(), info = reserve();
    begin(catalog);
    put("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>\n");
    end();
    begin(info);
    put("<< /Title " + literal(title) + " /Producer (Quillon) >>\n");
    end();
    return !failed;
  }

  bool page(const Surface& s, int dpi) {
    if (file == HFILE_ERROR || s.width <= 0 || s.height <= 0) return false;
    int pg = reserve(), contents = reserve(), image = reserve(), length = reserve();
    std::string w = points(s.width, dpi), h = points(s.height, dpi);
    begin(pg);
    put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 " +
        std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >>\n");
    end();
    std::string draw = "q\n" + w + " 0 0 " + h + " 0 0 cm\n/Im0 Do\nQ\n";
    begin(contents);
    put("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\n");
    end();
    begin(image);
    put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(s.width) + " /Height " +
        std::to_string(s.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
        std::to_string(length) + " 0 R >>\nstream\n");
    size_t start = pos;
    if (!deflateRows(s)) failed = true;
    size_t bytes = pos - start;
    put("\nendstream\n");
    end();
    begin(length);
    put(std::to_string(bytes) + "\n");
    end();
    pages.push_back(pg);
    return !failed;
  }

  // The pixels, top row first, as R G B bytes through one deflate stream.
  bool deflateRows(const Surface& s) {
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK) return false;
    std::vector<uint8_t> row(size_t(s.width) * 3), out(1 << 16);
    bool ok = true;
    for (int y = 0; y <= s.height && ok; ++y) {
      bool last = y == s.height;
      if (!last) {
        for (int x = 0; x < s.width; ++x) {
          uint32_t p = s.at(x, y);
          row[size_t(x) * 3] = uint8_t(p >> 16);
          row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
          row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
      }
      int rc;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) {
          ok = false;
          break;
        }
        put(out.data(), out.size() - z.avail_out);
      } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return ok && !failed;
  }

  bool finish() {
    if (file == HFILE_ERROR) return false;
    begin(2);
    std::string kids;
    for (int p : pages) kids += std::to_string(p) + " 0 R ";
    put("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>\n");
    end();
    size_t xref = pos;
    put("xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n");
    for (size_t i = 1; i < offsets.size(); ++i) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", offsets[i]);
      put(buf);
    }
    put("trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    bool ok = !failed;
    _lclose(file);
    file = HFILE_ERROR;
    if (!ok) remove();
    return ok;
  }

  // Drops an unfinished document and its file.
  void abort() {
    if (file == HFILE_ERROR) return;
    _lclose(file);
    file = HFILE_ERROR;
    remove();
  }

  void remove() {
    OFSTRUCT of{};
    OpenFile(path.c_str(), &of, OF_DELETE);
  }
};

// Where a document goes: the DOCINFO's output, else [Printer] Output= of
// QUILLON.INI, else PRINTOUT.PDF on drive C.
std::string printOutput(const DOCINFO* info) {
  if (info && info->lpszOutput && info->lpszOutput[0]) return info->lpszOutput;
  char buf[260] = {};
  GetPrivateProfileString("Printer", "Output", "", buf, sizeof buf, "QUILLON.INI");
  if (buf[0]) return buf;
  return "C:\\PRINTOUT.PDF";
}

std::shared_ptr<PdfWriter> pdfOpen(const DOCINFO* info) {
  auto w = std::make_shared<PdfWriter>();
  std::string title = info && info->lpszDocName ? info->lpszDocName : "";
  if (!w->open(printOutput(info), title)) {
    w->abort();
    return nullptr;
  }
  return w;
}

bool pdfPage(PdfWriter& w, const Surface& page, int dpi) { return w.page(page, dpi); }
bool pdfFinish(PdfWriter& w) { return w.finish(); }
void pdfAbort(PdfWriter& w) { w.abort(); }

}  // namespace ql::platform::gdi::detail
