// Draws the program's pictures into resources/bitmaps: the 16 x 16 images
// of the project tree, the toolbar strip, the pane icons, the caption bar
// picture and the logo. A developer tool, built with the tree (target
// make_pictures); the PNGs it writes are kept in the tree. Run it by hand:
//
//   QT_QPA_PLATFORM=offscreen build/test/tools/make_pictures resources/bitmaps [sheet.png]
//
// With a second argument it also writes a contact sheet of every picture,
// enlarged eight times on a checkerboard, to look at.
//
// Transparency follows the place a picture is used in:
// - tree images are opaque on white, and the tree's image list takes white
//   as transparent (so no picture uses pure white inside; pages are
//   off-white);
// - toolbar, pane and caption pictures have magenta (255, 0, 255) as their
//   transparent colour and carry an alpha channel as well: their background
//   pixels are magenta with alpha 0, so a loader that keys magenta and one
//   that honours alpha both see them transparent.
//
// The style is flat: one dark outline colour, few fills, no gradients, no
// anti-aliasing (every pixel is placed on purpose).
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// --- Palette ----------------------------------------------------------------------

const QRgb K = qRgb(60, 70, 80);     // outline
const QRgb W = qRgb(248, 248, 248);  // page (never pure white)
const QRgb w = qRgb(176, 184, 192);  // text lines on a page
const QRgb k = qRgb(140, 150, 160);  // grey
const QRgb l = qRgb(214, 218, 222);  // light grey
const QRgb Y = qRgb(244, 200, 80);   // folder front
const QRgb y = qRgb(214, 164, 48);   // folder back
const QRgb O = qRgb(150, 104, 16);   // folder outline
const QRgb B = qRgb(60, 120, 210);   // blue
const QRgb b = qRgb(30, 70, 150);    // dark blue
const QRgb L = qRgb(168, 202, 240);  // light blue
const QRgb R = qRgb(215, 55, 55);    // red
const QRgb r = qRgb(150, 30, 30);    // dark red
const QRgb G = qRgb(60, 170, 80);    // green
const QRgb g = qRgb(30, 120, 50);    // dark green
const QRgb X = qRgb(240, 140, 40);   // orange
const QRgb T = qRgb(186, 110, 60);   // bundle brown
const QRgb t = qRgb(120, 64, 24);    // dark brown
const QRgb S = qRgb(250, 246, 210);  // field / note yellow

const QRgb kWhite = qRgb(255, 255, 255);
// The colour part matters although alpha is 0: the ARGB32 format is not premultiplied, so the
// magenta stays in the pixel and can still be matched by a loader that looks at the colour alone.
const QRgb kMagentaClear = qRgba(255, 0, 255, 0);

// --- Pixel primitives (inclusive coordinates) ---------------------------------------

struct Pic {
  // Non-premultiplied ARGB32, so setPixel() and pixel() hand the exact QRgb through, including
  // magenta with alpha 0. A premultiplied format would reduce that value to plain zero.
  QImage image;
  // The colour the picture started with. Shapes that cut something away paint with it, so the same
  // drawing code works on the white tree canvas and on the transparent toolbar canvas.
  QRgb background;
  explicit Pic(QRgb bg, int width = 16, int height = 16)
      : image(width, height, QImage::Format_ARGB32), background(bg) {
    image.fill(bg);
  }
  // The clipping point for the primitives below: a coordinate outside the picture is dropped, so a
  // shape may run over an edge. A pixel is replaced, not blended; writing a colour with alpha 0
  // therefore erases what was there.
  void Px(int x, int y, QRgb c) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) image.setPixel(x, y, c);
  }
  // Both ends are painted, so H(2, 6, ...) gives five pixels. With x0 greater than x1 nothing is
  // drawn; callers that compute their ends have to sort them first. V() and Fill() behave alike.
  void H(int x0, int x1, int y, QRgb c) {
    for (int x = x0; x <= x1; ++x) Px(x, y, c);
  }
  void V(int x, int y0, int y1, QRgb c) {
    for (int y = y0; y <= y1; ++y) Px(x, y, c);
  }
  void Fill(int x0, int y0, int x1, int y1, QRgb c) {
    for (int y = y0; y <= y1; ++y) H(x0, x1, y, c);
  }
  // The fill covers the whole rectangle first and the four edges go over it, so the outline lies
  // inside the given corners. An interior remains only when the box is at least three pixels wide
  // and high.
  void Box(int x0, int y0, int x1, int y1, QRgb outline, QRgb fill) {
    Fill(x0, y0, x1, y1, fill);
    H(x0, x1, y0, outline);
    H(x0, x1, y1, outline);
    V(x0, y0, y1, outline);
    V(x1, y0, y1, outline);
  }
  // Bresenham's line in integers, for any direction. From (6, 5) to (8, 8) it paints (6, 5), (7,
  // 6), (7, 7) and (8, 8): one pixel per step along the longer axis, both ends included.
  void Line(int x0, int y0, int x1, int y1, QRgb c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    // dy is kept negative so that one error term serves both axes: a step in x adds dy and a step
    // in y adds dx.
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Px(x0, y0, c);
      // Tested after painting, so the end pixel is always set and a line whose ends coincide gives
      // one pixel.
      if (x0 == x1 && y0 == y1) break;
      // Taken once per round: both tests below must judge the same error value, although the first
      // may already have changed err. When both hold, the step is diagonal.
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // A small pixel pattern; '.' and ' ' leave the pixel as it is.
  void Sprite(int x, int y, std::initializer_list<const char*> rows,
              const std::map<char, QRgb>& colours) {
    // Each string is one row, read up to its terminating zero, so rows may differ in length. The
    // position (x, y) is that of the first character of the first row.
    int row = 0;
    for (const char* line : rows) {
      for (int col = 0; line[col] != 0; ++col) {
        // Any character missing from the map is skipped, not only the dot and the blank. A letter
        // that is mistyped, or a '#' drawn with kColours, simply leaves no pixel.
        const auto it = colours.find(line[col]);
        if (it != colours.end()) Px(x + col, y + row, it->second);
      }
      ++row;
    }
  }
};

// Lets a sprite use the palette constants by their own letters. Case matters: 'B' and 'b' are two
// different blues. There is no '#' here; sprites in a single colour bring a small map that defines
// it.
const std::map<char, QRgb> kColours = {{'K', K}, {'W', W}, {'w', w}, {'k', k}, {'l', l},
                                       {'Y', Y}, {'y', y}, {'O', O}, {'B', B}, {'b', b},
                                       {'L', L}, {'R', R}, {'r', r}, {'G', G}, {'g', g},
                                       {'X', X}, {'T', T}, {'t', t}, {'S', S}};

// --- Shapes --------------------------------------------------------------------------

// A portrait page with a folded corner, from (x0, y0) to (x1, y1).
void Page(Pic& p, int x0 = 3, int y0 = 1, int x1 = 12, int y1 = 14, QRgb outline = K,
          QRgb fill = W) {
  // The box must come first, because the corner is cut out of it. With the default size the loop
  // clears columns 10 to 12 in row 1, 11 to 12 in row 2 and 12 in row 3. The cut paints the
  // background colour, so it also wipes anything drawn earlier under that corner.
  p.Box(x0, y0, x1, y1, outline, fill);
  // The folded corner: three pixels cut off at the top right.
  for (int i = 0; i < 3; ++i) p.H(x1 - 2 + i, x1, y0 + i, p.background);
  p.Px(x1 - 3, y0, outline);
  // With the default size this runs (9, 1), (10, 2), (11, 3), (12, 4), just beside the cleared
  // pixels. The vertical and horizontal lines that follow close the triangle of the flap.
  p.Line(x1 - 3, y0, x1, y0 + 3, outline);
  p.V(x1 - 3, y0, y0 + 3, outline);
  p.H(x1 - 3, x1, y0 + 3, outline);
  // The one pixel enclosed by the flap's three edges. On the usual page colour it gets the light
  // grey; on any other fill it gets the darker one, since a grey page may itself be filled with
  // the light grey.
  p.Px(x1 - 2, y0 + 2, fill == W ? l : w);
}

// Paints every second row starting at y0, so y1 is a limit and need not be hit: 5 to 9 gives rows
// 5, 7 and 9, and 5 to 8 would give 5 and 7.
void TextLines(Pic& p, int x0 = 5, int x1 = 10, int y0 = 6, int y1 = 12, QRgb c = w) {
  for (int y = y0; y <= y1; y += 2) p.H(x0, x1, y, c);
}

// A round badge of 8 x 8 pixels at the bottom right, with a glyph.
void Badge(Pic& p, QRgb c, std::initializer_list<const char*> glyph, int gx = 11, int gy = 10) {
  // The disc overwrites columns 8 to 15 and rows 8 to 15 except its rounded corners, so a badge
  // has to be drawn after the picture it marks.
  p.Sprite(8, 8,
           {"..####..", ".######.", "########", "########", "########", "########", ".######.",
            "..####.."},
           {{'#', c}});
  // gx and gy count from the corner of the picture, not of the badge. The glyph uses the page's
  // off-white because pure white would turn transparent in a tree image and punch a hole in the
  // disc.
  p.Sprite(gx, gy, glyph, {{'#', W}});
}
void BadgeCross(Pic& p) {
  Badge(p, R, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}, 10, 10);
}
void BadgeQuestion(Pic& p) {
  Badge(p, R, {"###", "..#", ".##", "...", ".#."}, 11, 10);
}
void BadgeExclamation(Pic& p) {
  Badge(p, R, {"#", "#", "#", ".", "#"}, 12, 10);
}
void BadgeCheck(Pic& p, QRgb c = G) {
  Badge(p, c, {"....#", "...#.", "#.#..", ".#..."}, 9, 10);
}

// A closed folder (tab at the top left), rows y0..y0+10.
void Folder(Pic& p, int y0 = 3, QRgb front = Y, QRgb back = y, QRgb outline = O) {
  // The tab takes rows y0 and y0 + 1, the body the nine rows below. With the default y0 of 3 the
  // folder ends in row 13; 4 is the largest value that still fits a toolbar cell, which keeps rows
  // 0 to 14.
  p.H(2, 6, y0, outline);
  p.Px(1, y0 + 1, outline);
  p.H(2, 6, y0 + 1, back);
  p.Px(7, y0 + 1, outline);
  p.H(8, 13, y0 + 2, outline);
  // The back goes first and the front covers it from row y0 + 4 down, so of the back only the tab
  // and the single row y0 + 3 stay visible.
  p.Box(1, y0 + 2, 14, y0 + 10, outline, back);
  p.Box(1, y0 + 4, 14, y0 + 10, outline, front);
  // A highlight under the front's upper edge, derived from the front colour. The folder yellow
  // (244, 200, 80) becomes (254, 214, 120). The cap is needed for light fronts: the light grey's
  // blue of 222 plus 40 is 262, which qRgb would cut down to 6.
  p.H(2, 13, y0 + 5,
      qRgb(std::min(255, qRed(front) + 10), std::min(255, qGreen(front) + 14),
           std::min(255, qBlue(front) + 40)));
}

// An open folder: the back with a page in it and the front tipped forward.
void OpenFolder(Pic& p, int y0 = 3) {
  // Drawn from back to front: folder back, then the page, then the front. Each layer hides part of
  // the one before, so the order cannot be changed.
  p.H(2, 6, y0, O);
  p.Px(1, y0 + 1, O);
  p.H(2, 6, y0 + 1, y);
  p.Px(7, y0 + 1, O);
  p.Box(1, y0 + 2, 13, y0 + 10, O, y);
  // The box reaches down to row y0 + 6, but the front starts at y0 + 4, so just its top three rows
  // remain to be seen.
  p.Box(3, y0 + 1, 11, y0 + 6, K, W);  // a page standing in it
  p.H(5, 9, y0 + 3, w);
  // The front, leaning out to the right.
  for (int row = 0; row <= 6; ++row) {
    const int yy = y0 + 4 + row;
    // Integer division spreads the slant over the seven rows: the left edge runs 4, 4, 3, 3, 2, 2,
    // 1 and the right edge 15, 15, 15, 14, 14, 14, 13. The last row thus meets the bottom corners
    // of the back at columns 1 and 13.
    const int left = 4 - (row * 3) / 6;
    const int right = 15 - (row * 2) / 6;
    p.H(left, right, yy, Y);
    p.Px(left, yy, O);
    p.Px(right, yy, O);
  }
  // Painted after the loop, since the yellow rows would otherwise cover the front's upper and
  // lower edges.
  p.H(4, 15, y0 + 4, O);
  p.H(1, 13, y0 + 10, O);
}

// The document directory: a drawer cabinet.
void Cabinet(Pic& p, QRgb fill = L, QRgb outline = b, QRgb handle = b) {
  // The double line in rows 7 and 8 splits the body into two drawers. The colours are parameters
  // so that the grey state can share the shape.
  p.Box(2, 1, 13, 14, outline, fill);
  p.H(3, 12, 7, outline);
  p.H(3, 12, 8, outline);
  // Drawer fronts with a label and a handle each.
  p.Box(5, 3, 10, 4, outline, W);
  p.H(6, 9, 6, handle);
  p.Box(5, 10, 10, 11, outline, W);
  p.H(6, 9, 13, handle);
  p.H(3, 12, 14, outline);
}

// Occupies the 8 x 8 pixels from (x, y): the lens is the upper left 5 x 5, the handle runs to (x +
// 7, y + 7). At (7, 7) the handle therefore ends in (14, 14). In this sprite 'L' means the glass
// parameter, which need not be the palette's light blue.
void Magnifier(Pic& p, int x, int y, QRgb glass = L, QRgb rim = b) {
  p.Sprite(x, y, {".###..", "#LLL#.", "#LLL#.", "#LLL#.", ".###..", ".....t", "......"},
           {{'#', rim}, {'L', glass}, {'t', t}});
  p.Line(x + 4, y + 4, x + 7, y + 7, t);
  // A second diagonal right beside the first makes the handle two pixels thick.
  p.Line(x + 5, y + 4, x + 7, y + 6, t);
}

// Filled arrows, about 7 x 6.
void ArrowRight(Pic& p, int x, int y, QRgb c) {
  // Covers columns x to x + 6 and rows y to y + 5, with a shaft two pixels thick in the middle
  // rows. Callers draw it last and let its tip or its tail overlap the neighbouring shape.
  p.Sprite(x, y, {"....#..", "....##.", "#######", "#######", "....##.", "....#.."}, {{'#', c}});
}
void ArrowUpRight(Pic& p, int x, int y, QRgb c) {
  p.Sprite(x, y, {"..####", "...###", "..####", ".###.#", "###...", ".#...."}, {{'#', c}});
}

// An input field (a text box with a caret).
void Field(Pic& p, int x0, int y0, int x1, int y1, QRgb outline = K, QRgb fill = S,
           QRgb caret = K) {
  p.Box(x0, y0, x1, y1, outline, fill);
  // The caret fills the inner height from edge to edge. The text line after it sits in the middle
  // row, rounded up towards the top: for rows 4 to 11 it is row 7.
  p.V(x0 + 2, y0 + 1, y1 - 1, caret);
  p.H(x0 + 4, x1 - 2, (y0 + y1) / 2, w);
}

// The band colour tells the states apart: red by default, grey for a follow-up that is done.
void Calendar(Pic& p, QRgb band = R) {
  p.Box(1, 2, 14, 14, K, W);
  p.Fill(2, 3, 13, 5, band);
  p.H(1, 14, 2, K);
  // The two rings start one row above the frame and end in the band, so they must come after the
  // band is filled.
  p.V(4, 1, 3, K);
  p.V(11, 1, 3, K);
  // Rows 7, 9, 11 and 13, each with marks at columns 3, 6, 9 and 12. A mark is two pixels wide, so
  // the last one ends in column 13, just inside the frame.
  for (int yy = 7; yy <= 13; yy += 2)
    for (int xx = 3; xx <= 12; xx += 3) p.H(xx, xx + 1, yy, w);
}

void Bundle(Pic& p) {
  p.Box(1, 3, 14, 13, t, T);
  p.Fill(2, 4, 3, 12, t);    // spine
  p.Box(6, 5, 12, 8, t, S);  // label
  p.H(7, 11, 6, w);
  // The band is drawn in two pieces, rows 3 to 4 and 9 to 12, and leaves out rows 5 to 8. So it
  // seems to pass behind the label.
  p.V(10, 9, 12, K);  // elastic band
  p.V(10, 3, 4, K);
}

void Scanner(Pic& p, int y0 = 6) {
  // Seven rows from y0 to y0 + 6. The toolbar pictures pass 7 or 8; with 8 the bottom edge falls
  // in row 14, the last one the toolbar strip keeps.
  p.Box(1, y0, 14, y0 + 6, K, l);
  p.H(2, 13, y0 + 1, k);   // lid edge
  p.H(3, 12, y0 + 3, G);   // light line
  p.H(10, 12, y0 + 5, K);  // buttons
}

void Cube(Pic& p) {
  // Three flat shades make the solid: light blue for the top, middle blue for the left face and
  // dark blue for the right one.
  p.Sprite(1, 1,
           {"......KKK.....", "....KKLLLKK...", "..KKLLLLLLLKK.", "KKLLLLLLLLLLLKK",
            "KBBLLLLLLLLLBbK", "KBBBBLLLLLBbbbK", "KBBBBBBKBbbbbbK", "KBBBBBBKbbbbbbK",
            "KBBBBBBKbbbbbbK", "KBBBBBBKbbbbbbK", "KBBBBBBKbbbbbbK", "KKBBBBBKbbbbbKK",
            "..KKBBBKbbbKK..", "....KKKKKKK...."},
           kColours);
}

// --- The tree images -------------------------------------------------------------------

using Drawer = std::function<void(Pic&)>;

// One picture of a table: its number, a description for people reading the table, and the function
// that paints it. For tree and pane pictures the number becomes the file name; for toolbar
// pictures it is the command and appears in the contact sheet's label.
struct Named {
  int id;
  const char* what;
  // Expects a fresh canvas that is already filled with its background, and must erase with
  // p.background, never with a fixed colour.
  Drawer draw;
};

// main() saves each entry under its own number, so the numbers must be unique across this table
// and the pane table: a second entry with the same number would overwrite the first file. The
// order here only affects the contact sheet.
std::vector<Named> TreePictures() {
  return {
      {235, "entry without a picture of its own: a label card",
       [](Pic& p) {
         p.Box(1, 3, 14, 12, K, l);
         p.Box(3, 5, 6, 8, k, W);
         p.H(8, 12, 6, k);
         p.H(8, 11, 8, k);
         p.H(3, 12, 10, k);
       }},
      {1094, "the default picture (project and many rule entries): a blue box",
       [](Pic& p) { Cube(p); }},
      {1095, "report preview: a page under a magnifier",
       [](Pic& p) {
         Page(p, 1, 1, 10, 14);
         TextLines(p, 3, 8, 5, 13);
         // Takes out the text line in row 11 again and leaves rows 5, 7, 9 and 13. It has to
         // happen before the magnifier is drawn, as the rim reaches into the same columns.
         p.Fill(3, 10, 8, 11, W);
         Magnifier(p, 7, 7);
       }},
      {1101, "import field without a source: a field with a grey arrow into it",
       [](Pic& p) {
         Field(p, 5, 4, 15, 11);
         // Drawn over the field: the arrow spans columns 0 to 6 and the field's left edge is
         // column 5, so the tip breaks through the border and stops short of the caret in column
         // 7.
         ArrowRight(p, 0, 5, k);
       }},
      {1102, "import field with a source: a field with a green arrow into it",
       [](Pic& p) {
         Field(p, 5, 4, 15, 11);
         ArrowRight(p, 0, 5, G);
       }},
      {1103, "export column switched off: a grey field with a grey arrow out",
       [](Pic& p) {
         Field(p, 0, 4, 9, 11, k, l, k);
         // Starts on the field's right edge in column 9 and ends in the picture's last column, 15.
         ArrowRight(p, 9, 5, k);
       }},
      {1104, "export column switched on: a field with a blue arrow out",
       [](Pic& p) {
         Field(p, 0, 4, 9, 11);
         ArrowRight(p, 9, 5, B);
       }},
      {1107, "export: a table with a blue arrow out",
       [](Pic& p) {
         p.Box(0, 1, 11, 12, K, W);
         p.Fill(1, 2, 10, 3, L);
         p.H(1, 10, 4, K);
         p.H(1, 10, 8, k);
         p.V(4, 2, 11, k);
         p.V(8, 2, 11, k);
         ArrowRight(p, 9, 9, B);
       }},
      {1358, "web page: a page with a globe",
       [](Pic& p) {
         Page(p);
         // Eight columns from 4 to 11, exactly the inner width of the default page.
         p.Sprite(4, 5,
                  {"..bbbb..", ".bLBLLb.", "bLLBLLLb", "bBBBBBBb", "bLLBLLLb", "bLLBLLLb",
                   ".bLBLLb.", "..bbbb.."},
                  kColours);
       }},
      {1108, "import from a text file: a text page with a green arrow into it",
       [](Pic& p) {
         Page(p, 6, 1, 15, 14);
         TextLines(p, 8, 13, 5, 13);
         ArrowRight(p, 0, 6, G);
       }},
      {1324, "word-processor document: a page with a blue W block",
       [](Pic& p) {
         Page(p);
         TextLines(p, 5, 10, 10, 12, B);
         p.Fill(4, 3, 9, 8, B);
         // The letter takes rows 4 to 7 of a block that covers rows 3 to 8, which leaves a blue
         // row above and below it.
         p.Sprite(4, 4, {"#....#", "#....#", "#.##.#", "##..##"}, {{'#', W}});
       }},
      {1255, "file missing: a page with a red exclamation mark",
       [](Pic& p) {
         Page(p);
         // The third line, in row 9, runs to column 10, and the badge then covers its end from
         // column 9 on. The other badged pages use the same arrangement.
         TextLines(p, 5, 10, 5, 9);
         BadgeExclamation(p);
       }},
      {1325, "PDF document: a page with a red PDF band",
       [](Pic& p) {
         Page(p);
         TextLines(p, 5, 10, 5, 7);
         // The band is wider than the page on both sides, columns 1 to 13 against 3 to 12. The
         // lettering is 11 x 4 pixels at (2, 10) and so keeps a red margin of one pixel all round.
         p.Fill(1, 9, 13, 14, R);
         p.Sprite(2, 10, {"##..##..###", "#.#.#.#.#..", "##..#.#.##.", "#...##..#.."}, {{'#', W}});
       }},
      {1326, "spreadsheet: a page with a green grid",
       [](Pic& p) {
         Page(p);
         p.Box(4, 5, 11, 12, g, W);
         p.Fill(5, 6, 10, 6, G);
         p.H(5, 10, 7, g);
         p.H(5, 10, 9, g);
         p.V(7, 6, 11, g);
       }},
      {1164, "standard page (about A4): a portrait page with text",
       [](Pic& p) {
         Page(p);
         TextLines(p, 5, 10, 5, 13);
       }},
      {1167, "marked: a blue arrow pointing at a grey page",
       [](Pic& p) {
         Page(p, 6, 1, 15, 14, k, l);
         // The page is filled with light grey, so its text needs the darker grey to stand out, and
         // Page() picks the darker flap shade as well.
         TextLines(p, 8, 13, 5, 13, k);
         ArrowRight(p, 0, 5, B);
       }},
      {1249, "with sequel pages: a page with a paper clip",
       [](Pic& p) {
         // One row lower than the default page, so that the clip, which starts in row 0, can stick
         // out two rows above the paper.
         Page(p, 3, 2, 12, 15);
         TextLines(p, 5, 10, 7, 13);
         p.Sprite(5, 0,
                  {".bbb.", "b...b", "b...b", "b.b.b", "b.b.b", "b.b.b", "b.b.b", "b.b.b", "b.b..",
                   ".b..."},
                  kColours);
       }},
      {1400, "several images in one file: stacked pages",
       [](Pic& p) {
         // The sheets go from back to front, each one further left and lower and covering most of
         // the one before.
         p.Box(6, 1, 14, 10, K, l);
         p.Box(4, 3, 12, 12, K, W);
         Page(p, 2, 5, 10, 15);
         TextLines(p, 4, 8, 9, 13);
       }},
      {1395, "directory (the unused state): a grey cabinet", [](Pic& p) { Cabinet(p, l, k, k); }},
      {1366, "document directory not yet scanned: a cabinet", [](Pic& p) { Cabinet(p); }},
      {1165, "document directory scanned: a cabinet with a green check mark",
       [](Pic& p) {
         Cabinet(p);
         BadgeCheck(p);
       }},
      {1273, "to be checked again: a page with a red question mark",
       [](Pic& p) {
         Page(p);
         TextLines(p, 5, 10, 5, 9);
         BadgeQuestion(p);
       }},
      {1166, "folder: a closed yellow folder", [](Pic& p) { Folder(p); }},
      {1274, "to be deleted: a page with a red cross",
       [](Pic& p) {
         Page(p);
         TextLines(p, 5, 10, 5, 9);
         BadgeCross(p);
       }},
      {1310, "small page (below A4): a small square page",
       [](Pic& p) {
         Page(p, 4, 4, 11, 11);
         TextLines(p, 6, 9, 7, 9);
       }},
      {1357, "current folder: an open yellow folder", [](Pic& p) { OpenFolder(p); }},
      {1311, "large sheet (above A4): a wide sheet with a title block",
       [](Pic& p) {
         p.Box(0, 3, 15, 13, K, W);
         p.Box(9, 9, 14, 12, K, L);
         p.H(10, 13, 10, b);
         p.Line(2, 11, 6, 5, w);
         p.Line(6, 5, 8, 8, w);
         p.H(2, 7, 7, w);
       }},
      {1189, "bundle: a brown portfolio with a band", [](Pic& p) { Bundle(p); }},
      {1190, "bundle entry: a page with a brown bookmark",
       [](Pic& p) {
         Page(p);
         // The text starts in row 8 because the bookmark hangs down to row 6.
         TextLines(p, 5, 10, 8, 13);
         p.Sprite(5, 0, {"#####", "#####", "#####", "#####", "#####", "##.##", "#...#"},
                  {{'#', T}});
       }},
      {1275, "folder (another state): a grey folder", [](Pic& p) { Folder(p, 3, l, k, K); }},
      {1242, "open follow-up: a calendar sheet", [](Pic& p) { Calendar(p); }},
      {1243, "follow-up done: a calendar sheet with a green check mark",
       [](Pic& p) {
         Calendar(p, k);
         BadgeCheck(p);
       }},
      {10426, "sign rule: plus and minus in a box",
       [](Pic& p) {
         p.Box(1, 1, 14, 14, b, L);
         p.Fill(3, 5, 8, 6, b);
         p.Fill(5, 3, 6, 8, b);
         p.Fill(8, 10, 13, 11, b);
         p.Line(12, 2, 3, 13, B);
       }},
      {10429, "search text: a magnifier over a text line",
       [](Pic& p) {
         p.Box(0, 9, 10, 14, K, S);
         p.H(2, 8, 11, K);
         p.H(2, 5, 12, K);
         Magnifier(p, 6, 1);
       }},
      {10428, "number range: a numbered box",
       [](Pic& p) {
         p.Box(1, 1, 14, 14, b, W);
         // The digits 1 and 2, each 3 x 5 pixels with a blank column between them. Below them
         // follows a scale with two tick marks.
         p.Sprite(3, 4, {".#..###", "##....#", ".#..###", ".#..#..", "###.###"}, {{'#', B}});
         p.H(2, 13, 11, L);
         p.H(2, 13, 12, L);
         p.V(5, 11, 12, b);
         p.V(10, 11, 12, b);
       }},
  };
}

// --- Pane, toolbar and caption pictures -----------------------------------------------

std::vector<Named> PanePictures() {
  // The position in this list is the cell number in strip 1377. Inserting or moving an entry
  // shifts the later cells, so whatever picks cells by index has to change with it. The toolbar
  // finds its pane pictures here by number instead.
  return {
      {1406, "calendar pane", [](Pic& p) { Calendar(p); }},
      {1383, "messages pane: a speech bubble",
       [](Pic& p) {
         p.Sprite(0, 1,
                  {"..KKKKKKKKKKK...", ".KSSSSSSSSSSSK..", "KSSSSSSSSSSSSSK.", "KSSwwwwwwwwwSSK.",
                   "KSSSSSSSSSSSSSK.", "KSSwwwwwwSSSSSK.", "KSSSSSSSSSSSSSK.", ".KSSSSSSSSSSSK..",
                   "..KKKSSKKKKKK...", "....KSK.........", "....KK..........", "...K............"},
                  kColours);
       }},
      {1138, "document view pane: a viewer window with a picture",
       [](Pic& p) {
         p.Box(0, 1, 15, 14, K, W);
         p.Fill(1, 2, 14, 3, B);
         p.Box(3, 5, 12, 12, k, L);
         p.Sprite(4, 7, {"......", "..Y...", ".GGG.G", "GGGGGG", "gggggg"}, kColours);
       }},
      {1152, "folder tree pane: folders joined by tree lines",
       [](Pic& p) {
         p.Box(0, 0, 6, 4, O, Y);
         // The trunk leaves the parent folder in row 5 and ends in row 12, where the second branch
         // starts. Both branches stop at column 7, directly before the child folders in column 8.
         p.V(3, 5, 12, k);
         p.H(4, 7, 8, k);
         p.H(4, 7, 12, k);
         p.Box(8, 6, 14, 10, O, Y);
         p.Box(8, 11, 14, 15, O, Y);
       }},
      {1382, "preview pane: a page with an eye",
       [](Pic& p) {
         Page(p, 2, 0, 11, 9);
         TextLines(p, 4, 9, 3, 7);
         // Begins in row 9, the page's last row, and so covers part of its lower edge.
         p.Sprite(1, 9,
                  {"....KKKKK.....", "..KKWWBWWKK...", ".KWWBbbbBWWK..", "KWWWBbbbBWWWK.",
                   ".KWWBbbbBWWK..", "..KKWWBWWKK...", "....KKKKK....."},
                  kColours);
       }},
      {739, "search pane: a magnifier",
       [](Pic& p) {
         p.Sprite(1, 1,
                  {"...KKKK...", ".KKLLLLKK.", ".KLLWLLLK.", "KLLWLLLLLK", "KLLLLLLLLK",
                   "KLLLLLLLLK", "KLLLLLLLLK", ".KLLLLLLK.", ".KKLLLLKK.", "...KKKK..."},
                  kColours);
         // The centre diagonal and one on either side of it, giving a thicker handle than that of
         // the small Magnifier().
         p.Line(9, 9, 14, 14, t);
         p.Line(10, 9, 14, 13, t);
         p.Line(9, 10, 13, 14, t);
       }},
      {1212, "folder list pane: rows of small folders",
       [](Pic& p) {
         // Each folder is four rows high, which leaves rows 5 and 10 empty between them and ends
         // the last one in row 14. The picture therefore also survives the toolbar's cut to 15
         // rows.
         for (int yy : {1, 6, 11}) {
           p.Box(0, yy, 4, yy + 3, O, Y);
           p.H(6, 15, yy + 1, K);
           p.H(6, 12, yy + 2, k);
         }
       }},
      {1320, "index pane: an index card with tabs",
       [](Pic& p) {
         p.Box(0, 4, 15, 14, K, S);
         p.Box(1, 1, 4, 4, K, B);
         p.Box(6, 1, 9, 4, K, G);
         p.Box(11, 1, 14, 4, K, X);
         p.H(2, 13, 7, K);
         p.H(2, 10, 9, w);
         p.H(2, 12, 11, w);
       }},
      {1347, "templates pane: a page with a ruler and a pen",
       [](Pic& p) {
         Page(p, 2, 1, 11, 14, K, L);
         for (int yy = 4; yy <= 12; yy += 2) p.H(4, 6, yy, b);
         p.Line(14, 3, 8, 12, X);
         p.Line(15, 4, 9, 13, X);
         p.Px(8, 13, K);
       }},
  };
}

// Pictures of toolbar 150, by command, in the order of its buttons.
std::vector<Named> ToolbarPictures(const std::vector<Named>& panes) {
  // Reuses a pane's picture for the button that belongs to it. The Drawer is returned by value, so
  // the finished list does not refer to panes any more.
  auto pane = [&panes](int id) -> Drawer {
    for (const Named& n : panes)
      if (n.id == id) return n.draw;
    // An unknown number gives a picture that draws nothing. Its cell stays transparent but is
    // still there, so the buttons after it keep their places.
    return [](Pic&) {};
  };
  return {
      {57600, "new: a page with a star",
       [](Pic& p) {
         Page(p, 2, 1, 11, 14);
         p.Sprite(9, 0, {"..#..", "#.#.#", ".###.", "#.#.#", "..#.."}, {{'#', X}});
       }},
      {57601, "open: an open folder", [](Pic& p) { OpenFolder(p, 2); }},
      {57603, "save: a disk",
       [](Pic& p) {
         p.Box(1, 1, 14, 14, b, B);
         p.Box(4, 1, 11, 6, b, W);
         p.V(9, 2, 5, b);
         p.Box(3, 9, 12, 14, b, L);
       }},
      {6036, "scan: a flatbed scanner with a page",
       [](Pic& p) {
         Page(p, 4, 0, 11, 7);
         // The scanner's top edge falls on the page's last row, so the page appears to stand on
         // the glass.
         Scanner(p, 7);
       }},
      {6053, "print: a printer",
       [](Pic& p) {
         p.Box(4, 1, 11, 5, K, W);
         // The body goes over the lower edge of the paper behind it, and the printed page below
         // goes over the body. Changing the order would put a sheet on the wrong side.
         p.Box(1, 5, 14, 11, K, l);
         p.H(11, 12, 7, G);
         p.Box(4, 9, 11, 14, K, W);
         p.H(6, 9, 11, w);
         p.H(6, 9, 13, w);
       }},
      {6025, "unmark all: the mark arrow crossed out",
       [](Pic& p) {
         ArrowRight(p, 0, 2, B);
         Page(p, 8, 1, 15, 9, k, l);
         // Each stroke of the cross is two lines side by side. It keeps to rows 9 to 14, under the
         // arrow, which ends in row 7.
         p.Line(1, 9, 6, 14, R);
         p.Line(2, 9, 7, 14, R);
         p.Line(6, 9, 1, 14, R);
         p.Line(7, 9, 2, 14, R);
       }},
      {6028, "go to the last bundle: a portfolio and a green arrow",
       [](Pic& p) {
         Bundle(p);
         // Clears the corner back to transparent before the arrow is drawn, so the green does not
         // stand directly on the brown.
         p.Fill(7, 9, 15, 15, p.background);
         ArrowRight(p, 8, 9, G);
       }},
      {6032, "go to the last file: a page and a green arrow",
       [](Pic& p) {
         Page(p, 1, 0, 10, 13);
         TextLines(p, 3, 8, 4, 8);
         ArrowRight(p, 8, 8, G);
       }},
      {6040, "refresh: two circling arrows",
       [](Pic& p) {
         // The one picture here that uses QPainter on a Pic. No antialiasing is switched on, so
         // the arcs keep hard pixels like the rest.
         QPainter painter(&p.image);
         painter.setPen(QPen(QColor(G), 2, Qt::SolidLine, Qt::FlatCap));
         // Qt counts in sixteenths of a degree, anticlockwise from three o'clock. The arcs run
         // from 30 to 180 and from 210 to 360 degrees; the two gaps of 30 degrees, at the right
         // and at the left, are where the arrow heads go.
         painter.drawArc(QRect(3, 2, 10, 10), 30 * 16, 150 * 16);
         painter.drawArc(QRect(3, 2, 10, 10), 210 * 16, 150 * 16);
         // Painting is finished before the sprites write into the image directly, so the heads
         // land on top of the arcs.
         painter.end();
         p.Sprite(10, 1, {"....#", "...##", "..###", ".####", "#####"}, {{'#', G}});
         p.Sprite(1, 9, {"#####", "####.", "###..", "##...", "#...."}, {{'#', G}});
       }},
      {6051, "open the document for editing: a page with a pencil",
       [](Pic& p) {
         Page(p, 1, 1, 10, 14);
         TextLines(p, 3, 8, 5, 13);
         p.Line(14, 4, 7, 11, X);
         p.Line(15, 5, 8, 12, X);
         // The two lines before it are diagonals two apart and touch no common edge. This one lies
         // between them and fills the gaps, so the pencil is solid.
         p.Line(14, 5, 8, 11, X);
         p.Px(14, 3, R);
         p.Px(15, 4, R);
         p.Px(7, 12, K);
       }},
      {6056, "show current folders only: an open folder with a filter",
       [](Pic& p) {
         // Moved to the top edge, so the folder ends in row 10 and its lower part is overlaid by
         // the filter from row 9 on.
         OpenFolder(p, 0);
         p.Sprite(8, 9, {"#######", ".#####.", "..###..", "..###..", "..##..."}, {{'#', B}});
       }},
      {6061, "open the folder in the file manager: a folder with an arrow out",
       [](Pic& p) {
         Folder(p, 4);
         ArrowUpRight(p, 9, 0, B);
       }},
      {6001, "next document scan: a scanner with a plus",
       [](Pic& p) {
         Scanner(p, 7);
         p.Fill(3, 1, 8, 2, G);
         // Row -1 lies outside the picture and is dropped by Px(), so the upright shows in rows 0
         // to 4.
         p.Fill(5, -1, 6, 4, G);
       }},
      {6012, "continuous scanning: a scanner with a stack of pages",
       [](Pic& p) {
         p.Box(7, 0, 13, 5, K, l);
         p.Box(3, 2, 9, 7, K, W);
         p.H(5, 7, 4, w);
         Scanner(p, 8);
       }},
      {6011, "renew the index: an index card with a refresh arrow",
       [](Pic& p) {
         p.Box(0, 3, 11, 13, K, S);
         p.Box(1, 1, 4, 3, K, B);
         p.H(2, 9, 6, K);
         p.H(2, 7, 8, w);
         p.Sprite(9, 7, {".GGG.", "G...G", "G.GGG", "...GG", "G...G", ".GGG."}, kColours);
       }},
      {6023, "renew the index of the marked entry: an index card with the mark arrow",
       [](Pic& p) {
         p.Box(4, 3, 15, 13, K, S);
         p.Box(5, 1, 8, 3, K, B);
         p.H(6, 13, 6, K);
         p.H(6, 11, 8, w);
         p.H(6, 12, 10, w);
         ArrowRight(p, 0, 8, B);
       }},
      {6007, "whole page: a page inside corner marks",
       [](Pic& p) {
         Page(p, 4, 3, 11, 11);
         // Each entry is a corner and the direction that leads inwards from it. The lower corners
         // are in row 14, not 15, because the toolbar strip keeps 15 rows.
         for (auto [x, y, dx, dy] : std::vector<std::tuple<int, int, int, int>>{
                  {0, 0, 1, 1}, {15, 0, -1, 1}, {0, 14, 1, -1}, {15, 14, -1, -1}}) {
           // The ends are sorted because H() and V() draw nothing when they run backwards. For the
           // corner (15, 0) with dx = -1 the ends are 15 and 13, which becomes H(13, 15, 0).
           p.H(std::min(x, x + 2 * dx), std::max(x, x + 2 * dx), y, B);
           p.V(x, std::min(y, y + 2 * dy), std::max(y, y + 2 * dy), B);
         }
       }},
      {6013, "whole width: a page with a double arrow across",
       [](Pic& p) {
         Page(p, 3, 0, 12, 14);
         p.H(1, 14, 7, B);
         p.H(1, 14, 8, B);
         p.Sprite(0, 5, {"..#", ".##", "###", "###", ".##", "..#"}, {{'#', B}});
         p.Sprite(13, 5, {"#..", "##.", "###", "###", "##.", "#.."}, {{'#', B}});
       }},
      {6035, "title block: a wide sheet with its title block lit",
       [](Pic& p) {
         p.Box(0, 2, 15, 12, K, W);
         p.Box(8, 7, 14, 11, K, X);
         p.H(9, 13, 9, K);
         p.Line(2, 10, 5, 4, w);
         p.H(2, 6, 6, w);
       }},
      {6062, "turn 90 degrees left: an arrow turning back to the left",
       [](Pic& p) {
         p.Box(7, 6, 14, 14, K, W);
         // The button for turning right uses the mirror image of this arrow and puts its page on
         // the other side.
         p.Sprite(0, 0,
                  {"..#.......", ".##.......", "#######...", "########..", ".##....##.",
                   "..#.....##", "........##", "........##"},
                  {{'#', B}});
       }},
      {6065, "turn 90 degrees right: an arrow turning on to the right",
       [](Pic& p) {
         p.Box(1, 6, 8, 14, K, W);
         p.Sprite(6, 0,
                  {".......#..", ".......##.", "...#######", "..########", ".##....##.",
                   "##.....#..", "##........", "##........"},
                  {{'#', B}});
       }},
      {6067, "turn 180 degrees: a U-turn arrow",
       [](Pic& p) {
         p.Sprite(1, 1,
                  {"...######....", "..########...", ".##......##..", ".##.......##.",
                   ".##.......##.", ".##.......##.", ".##.....######", ".##......####.",
                   ".##.......##..", "..............", "..............", "..............",
                   "..............", ".............."},
                  {{'#', B}});
         p.Box(0, 11, 4, 14, K, W);
       }},
      {6072, "page back: a left arrow",
       [](Pic& p) {
         p.Sprite(2, 2,
                  {"......#....", ".....##....", "....###....", "...########", "..#########",
                   ".##########", "..#########", "...########", "....###....", ".....##....",
                   "......#...."},
                  {{'#', B}});
       }},
      {6073, "page forward: a right arrow",
       [](Pic& p) {
         p.Sprite(3, 2,
                  {"....#......", "....##.....", "....###....", "########...", "#########..",
                   "##########.", "#########..", "########...", "....###....", "....##.....",
                   "....#......"},
                  {{'#', B}});
       }},
      {6016, "document view pane", pane(1138)},
      {6020, "folder tree pane", pane(1152)},
      {6034, "search pane", pane(739)},
      {6037, "folder list pane", pane(1212)},
      {6043, "calendar pane", pane(1406)},
      {6049, "templates pane", pane(1347)},
      {6003, "help: a blue question mark",
       [](Pic& p) {
         p.Sprite(1, 0,
                  {"....bbbbb.....", "..bbBBBBBbb...", ".bBBBWWWBBBb..", ".bBBWBBBWBBb..",
                   "bBBBBBBBWBBBb.", "bBBBBBBWBBBBb.", "bBBBBBWBBBBBb.", "bBBBBBWBBBBBb.",
                   ".bBBBBBBBBBb..", ".bBBBBWBBBBb..", "..bbBBBBBbb...", "....bbbbb....."},
                  kColours);
       }},
      {6000, "a button without a command: three dots",
       [](Pic& p) {
         for (int xx : {2, 7, 12}) p.Fill(xx, 7, xx + 1, 8, k);
       }},
  };
}

// The caption bar's picture: the program's mark, a green M on a rounded tile.
void CaptionPicture(Pic& p) {
  // The sprite fills the whole 16 x 16 canvas; only the four corner pixels are left out and stay
  // transparent, which rounds the tile.
  p.Sprite(0, 0,
           {".gggggggggggggg.", "gGGGGGGGGGGGGGGg", "gGGGGGGGGGGGGGGg", "gGGWWGGGGGGWWGGg",
            "gGGWWWGGGGWWWGGg", "gGGWWWWGGWWWWGGg", "gGGWWGWWWWGWWGGg", "gGGWWGGWWGGWWGGg",
            "gGGWWGGGGGGWWGGg", "gGGWWGGGGGGWWGGg", "gGGWWGGGGGGWWGGg", "gGGWWGGGGGGWWGGg",
            "gGGWWGGGGGGWWGGg", "gGGGGGGGGGGGGGGg", "gGGGGGGGGGGGGGGg", ".gggggggggggggg."},
           kColours);
}

// The logo in the empty document area: it is copied as it is onto the
// area's dark green (0, 32, 0) at (10, 60), above the version line at
// y 280, so it is drawn on that green and stays below 200 pixels high.
QImage Logo() {
  QFont big(QStringLiteral("DejaVu Sans"));
  // Set in pixels, not points, so the size does not depend on the screen's resolution.
  big.setPixelSize(104);
  big.setBold(true);
  // Measured before the image exists, since its width follows from the word. Where the font is
  // missing Qt takes a substitute, and the layout adapts to that one's width.
  const int wordWidth = QFontMetrics(big).horizontalAdvance(QStringLiteral("Mero"));
  // Left edge of the small page: 8 pixels of margin, the word and a gap of 14. The image then adds
  // the page's width of 44 and 10 pixels on the right; a word 280 wide would give px = 302 and an
  // image 356 wide.
  const int px = 8 + wordWidth + 14;
  QImage image(px + 44 + 10, 170, QImage::Format_RGB32);
  image.fill(qRgb(0, 32, 0));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(big);
  painter.setPen(qRgb(232, 244, 232));
  // The point is the left end of the baseline, not the top of the text. So the word stands on y
  // 108, and the bar follows at 124.
  painter.drawText(QPoint(6, 108), QStringLiteral("Mero"));
  // A green bar under the word and a small page standing on it.
  painter.fillRect(QRect(8, 124, wordWidth, 6), qRgb(60, 170, 80));
  QPainterPath pageShape;
  pageShape.moveTo(px, 40);
  pageShape.lineTo(px + 30, 40);
  // Cuts the upper right corner off at 45 degrees, 14 pixels each way. The shape ends at y 130,
  // level with the bar's lower edge.
  pageShape.lineTo(px + 44, 54);
  pageShape.lineTo(px + 44, 130);
  pageShape.lineTo(px, 130);
  pageShape.closeSubpath();
  painter.fillPath(pageShape, QColor(232, 244, 232));
  painter.setPen(QPen(QColor(60, 170, 80), 4));
  // Five text lines, at y 70, 82, 94, 106 and 118.
  for (int yy = 70; yy <= 118; yy += 12) painter.drawLine(px + 8, yy, px + 36, yy);
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(17);
  painter.setFont(small);
  painter.setPen(qRgb(150, 200, 150));
  painter.drawText(QPoint(10, 156), QStringLiteral("Dokumentenverwaltung"));
  return image;
}

// --- Output -------------------------------------------------------------------------------

bool Save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// A strip of 16 x height cells, one per picture, in order.
QImage Strip(const std::vector<Named>& pictures, int height) {
  QImage strip(16 * static_cast<int>(pictures.size()), height, QImage::Format_ARGB32);
  strip.fill(kMagentaClear);
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Each picture gets a canvas of its own and is copied over afterwards, so one that draws past
    // its edge cannot spill into the next cell.
    Pic p(kMagentaClear);
    pictures[i].draw(p);
    // Takes the upper rows of the canvas and drops the rest. The height must not exceed 16, as the
    // canvas has no more rows to read.
    for (int yy = 0; yy < height; ++yy)
      for (int xx = 0; xx < 16; ++xx)
        strip.setPixel(static_cast<int>(i) * 16 + xx, yy, p.image.pixel(xx, yy));
  }
  return strip;
}

// Every picture enlarged, on a checkerboard so that transparency shows.
QImage Sheet(const std::vector<std::pair<QString, QImage>>& items) {
  constexpr int kScale = 8, kCell = 16 * kScale + 8, kPerRow = 8;
  // Rounded up, so a last row that is only partly filled still counts: 9 pictures give (9 + 7) / 8
  // = 2 rows.
  const int rows = (static_cast<int>(items.size()) + kPerRow - 1) / kPerRow;
  QImage sheet(kPerRow * kCell, rows * (kCell + 14), QImage::Format_RGB32);
  sheet.fill(qRgb(90, 90, 90));
  QPainter painter(&sheet);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  painter.setFont(font);
  for (size_t i = 0; i < items.size(); ++i) {
    // A cell is 136 pixels wide, and a row is 150 high because 14 are added for the label. Picture
    // 9 is in column 1 of row 1, so its corner is at (140, 154).
    const int cx = static_cast<int>(i % kPerRow) * kCell + 4;
    const int cy = static_cast<int>(i / kPerRow) * (kCell + 14) + 4;
    // Brings the opaque tree images and the others to one format, so the alpha test below works
    // for both.
    QImage image = items[i].second.convertToFormat(QImage::Format_ARGB32);
    for (int yy = 0; yy < 16 * kScale; ++yy)
      for (int xx = 0; xx < 16 * kScale; ++xx) {
        // The squares of the board are 16 sheet pixels wide, which is two pixels of the picture.
        const bool dark = ((xx / 16) + (yy / 16)) % 2 != 0;
        QRgb c = dark ? qRgb(200, 200, 200) : qRgb(235, 235, 235);
        const int sx = xx / kScale, sy = yy / kScale;
        // Toolbar cells are only 15 rows high, so the board shows where their last row would be.
        // Of a larger image only the upper left 16 x 16 pixels would appear.
        if (sx < image.width() && sy < image.height()) {
          const QRgb s = image.pixel(sx, sy);
          // White (the tree's transparent colour) shows as the board too.
          if (qAlpha(s) != 0 && (s & 0xFFFFFF) != (kWhite & 0xFFFFFF)) c = s;
        }
        sheet.setPixel(cx + xx, cy + yy, c);
      }
    painter.setPen(Qt::white);
    painter.drawText(QPoint(cx, cy + 16 * kScale + 12), items[i].first);
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before Logo() and Sheet() measure or draw text, since Qt's font handling relies on
  // the application object.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_pictures <bitmaps folder> [contact sheet.png]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too, and an existing folder is no error. The result is not
  // looked at here; if the folder cannot be made, each Save() into it reports so.
  QDir().mkpath(folder);
  auto path = [&folder](int id) { return folder + QStringLiteral("/%1.png").arg(id); };
  std::vector<std::pair<QString, QImage>> sheet;
  bool ok = true;

  for (const Named& n : TreePictures()) {
    // Opaque white, the colour the tree's image list keys on.
    Pic p(kWhite);
    n.draw(p);
    // Drops the alpha channel, so the PNG is plainly opaque and white alone marks what is
    // transparent.
    const QImage image = p.image.convertToFormat(QImage::Format_RGB32);
    // Save() stands to the left of && on purpose: the other way round, the first failure would
    // keep the later files from being written.
    ok = Save(image, path(n.id)) && ok;
    sheet.emplace_back(QString::number(n.id), image);
  }
  // Kept in a variable because it is needed three times: for the single files, for the strip and
  // for the toolbar's lookup.
  const std::vector<Named> panes = PanePictures();
  for (const Named& n : panes) {
    Pic p(kMagentaClear);
    n.draw(p);
    ok = Save(p.image, path(n.id)) && ok;
    sheet.emplace_back(QString::number(n.id), p.image);
  }
  // The same pane pictures once more side by side, with their full 16 rows.
  ok = Save(Strip(panes, 16), path(1377)) && ok;

  const std::vector<Named> buttons = ToolbarPictures(panes);
  // Only 15 rows per button, so anything a picture has in row 15 is missing on the toolbar.
  const QImage toolbar = Strip(buttons, 15);
  ok = Save(toolbar, path(150)) && ok;
  // The contact sheet gets its cells cut out of the finished strip, so it shows the buttons as
  // they were saved, without the sixteenth row.
  for (size_t i = 0; i < buttons.size(); ++i)
    sheet.emplace_back(QStringLiteral("150:%1").arg(buttons[i].id),
                       toolbar.copy(static_cast<int>(i) * 16, 0, 16, 15));

  Pic caption(kMagentaClear);
  CaptionPicture(caption);
  ok = Save(caption.image, path(1378)) && ok;
  sheet.emplace_back(QStringLiteral("1378"), caption.image);

  // Not added to the contact sheet, whose cells hold 16 x 16 pixels.
  ok = Save(Logo(), path(1402)) && ok;

  // The second argument is a complete file name, not relative to the bitmaps folder, and no folder
  // is created for it.
  if (argc > 2) ok = Save(Sheet(sheet), QString::fromLocal8Bit(argv[2])) && ok;
  // 0 when every file was written and 1 when at least one failed; 2 is kept for a missing
  // argument.
  return ok ? 0 : 1;
}
