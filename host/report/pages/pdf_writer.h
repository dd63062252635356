#pragma once
// A PDF written by the program itself: pages of shaped texts and lines, the
// fonts embedded as subsets of what the pages use, text that can be found
// and copied as it was written, in any script. Qt's own PDF engine
// positions every glyph with an operator of its own and compresses several
// times the bytes; a report of a million rows spends most of its time there
// (see the README's performance section).
//
// Coordinates come in device pixels of `dpi`, from the top left of the
// page's printable area, as the layouts paint them. A page's contents are
// compressed on worker threads while the next one is laid out, and nothing
// of a page is kept once it is written but the places of its objects. The
// pages may also be painted on other threads, each on an encoder of its
// own (pdf_page_encoder.h), and added here in page order.
#include <QPageLayout>

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/report/engine/atomic_file.h"
#include "host/report/pages/font_program.h"
#include "host/report/pages/object_offsets.h"
#include "host/report/pages/outline_entries.h"
#include "host/report/pages/page_canvas.h"
#include "host/report/pages/page_stream_compressor.h"
#include "host/report/pages/pdf_page_encoder.h"

namespace host::report::detail {

// What the document says of itself (Info and XMP metadata).
struct DocumentFacts {
  std::string title;
  std::string producer;  // program and version
  std::time_t created{0};
};

// The creation time of a document made now: SOURCE_DATE_EPOCH when set (a
// reproducible file), else the clock.
std::time_t document_time();

class PdfWriter {
 public:
  // `scratch`: where the outline's entries may wait in a file of their own
  // (the system's temporary folder when empty).
  PdfWriter(AtomicFile& file, const QPageLayout& layout, int dpi, DocumentFacts facts,
            const std::filesystem::path& scratch = {});
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  // How many pages are coming, when known: the per-page bookkeeping is
  // made that size once.
  void expect_pages(int pages);
  // A page painted here, on the writer's own encoder.
  PageCanvas& begin_page();
  void end_page();
  // A page encoded elsewhere, in page order: by encoders that set this
  // writer's page space (page_space()).
  void add_page(EncodedPage page);
  const PdfPageSpace& page_space() const { return space_; }
  // Fonts, page tree and cross-reference table; the file is complete.
  void finish();

 private:
  // The outline's objects; its root's number, or 0 for none.
  int write_outline();
  // Groups that begin on a page (by index).
  OutlineEntries outline_;
  std::size_t pages_added_{0};
  struct Font {
    EncodedFont face;
    int number{0};              // /F<number>
    std::vector<int> advances;  // font units, by glyph; -1 until asked
    std::vector<bool> used;     // by glyph
    // The font's codes (character identifiers): with TrueType outlines
    // each a glyph and the characters it shows there, so one glyph that
    // shows different characters in different places (a precomposed letter
    // and the same letter with its combining mark) has a code for each and
    // readers that key the ToUnicode map by identifier find the right
    // characters; the identifiers name glyphs through a CIDToGIDMap. A
    // CFF font names glyphs by identifier itself: there a glyph is its
    // code, showing the characters it first showed.
    std::vector<std::uint32_t> code_glyphs;  // by entry
    std::vector<std::u32string> code_characters;
    std::uint32_t code_of(std::size_t entry) const {
      return face.program->facts().postscript_outlines ? code_glyphs[entry] : static_cast<std::uint32_t>(entry);
    }
    std::vector<std::int32_t> first_code;  // by glyph, -1 for none
    std::map<std::pair<std::uint32_t, std::u32string>, std::uint32_t> other_codes;
    int advance(std::uint32_t glyph);
    std::uint32_t code(std::uint32_t glyph, const std::u32string& characters);
  };
  // What an encoder's numbers stand for here: its fonts, and its codes of
  // each, with the document's code once a page has shown it.
  struct EncoderCodes {
    struct Code {
      std::uint32_t glyph{0};
      std::u32string characters;
      char hex[4]{};  // the document's code, once given
      bool given{false};
    };
    std::vector<Font*> fonts;
    std::vector<std::vector<Code>> codes;  // by the encoder's font
  };
  Font& document_font(EncodedFont face);
  // The page's contents with the document's font names and codes.
  std::string resolve(EncodedPage page);
  int new_object();
  void begin_object(int object);
  void write(std::string_view bytes);
  void write_stream(int object, const std::string& data, const std::string& extra_keys = {});
  void write_page(const std::string& packed);
  void write_ready_pages(bool wait_all);
  void write_font(Font& font, int object);
  void write_metadata();

  AtomicFile& file_;
  std::uint64_t offset_{0};
  ObjectOffsets objects_;
  std::vector<int> pages_;  // the page objects, in page order
  std::vector<std::unique_ptr<Font>> fonts_;
  // A font's objects are numbered as the first page that shows it is
  // written, so the numbers follow the pages whatever the compressors'
  // pace: for each page given to them, how many fonts the document had.
  std::vector<int> font_objects_;
  std::deque<std::size_t> fonts_by_page_;
  std::map<std::uint64_t, EncoderCodes> encoders_;
  QPageLayout layout_;
  PdfPageSpace space_;
  double width_, height_;
  DocumentFacts facts_;
  PageStreamCompressor compressor_;
  PdfPageEncoder encoder_;
};

}  // namespace host::report::detail
