/*
 * Turns photographs on disk into scenes with a product mask that starts from outlines kept in a
 * table. Loading takes one table row, finds its file, paints the outline pieces white on black at
 * the photo's own size, then lets GrabCut move the edge within a narrow band. The accessors and
 * the loader share the same row index, which is used without a range check, so callers must keep
 * it between 0 and the count less one. A photo that can't be read ends the path early with a scene
 * that has a name but no pixels.
 */
#include "RealPhotos.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <opencv2/imgproc.hpp>

#include <array>
#include <vector>

namespace RealPhotos {

namespace {

// One drawn piece of an outline, in the coordinates of the photo shown 900 pixels on its long side.
struct Piece
{
    enum Kind { polygon, ellipse, stroke } kind;
    // An ellipse reads exactly four numbers from here, while the other kinds read pairs to the
    // end. A stroke is an open line, whereas a polygon is closed back to its first point.
    std::vector<double> points; // polygon and stroke: x, y pairs; ellipse: centre x, y and radii
    double width = 0;           // stroke width
};

struct Photo
{
    const char *name;
    // A bare file name without a directory; pathOf looks for it in the two data directories.
    const char *file;
    bool tuning;
    int snap; // how far GrabCut may move the drawn edge, in photo pixels (0: as drawn)
    // Pieces are painted white one over another, so the mask is their union and overlaps between
    // them are harmless.
    std::vector<Piece> outline;
};

// Both directories keep their trailing slash because pathOf joins the file name straight onto
// them.
const char *kCv = "/usr/share/doc/opencv-doc/examples/data/";
const char *kSk = "/usr/lib/python3/dist-packages/skimage/data/";

// Tuning photos: the ones the issue reported as failing; the others were only looked at to draw
// their outlines.
const std::vector<Photo> &photos()
{
    // Built once on the first call and kept until the program ends, so references into it stay
    // valid. The rows are filled by position, so a new field in Photo has to go where these values
    // expect it.
    static const std::vector<Photo> list = {
        {"cookie-box", "box.png", true, 2,
         {{Piece::polygon, {5.6, 8.3, 891.7, 19.4, 888.9, 611.1, 2.8, 608.3}}}},
        {"notebook", "ela_original.jpg", true, 6,
         {{Piece::polygon, {0,   0,   830, 0,   866, 130, 893, 254, 900, 290, 900, 498, 888, 528, 876, 543, 860, 573,
                            848, 583, 738, 598, 718, 620, 678, 626, 618, 626, 608, 613, 400, 610, 100, 612, 0,   604}}}},
        {"aloe-in-pot", "aloeL.jpg", true, 10,
         {{Piece::polygon, {520, 420, 400, 400, 250, 375, 100, 355, 0, 343, 0, 355, 120, 380, 260, 410, 400, 440, 500, 470}},
          {Piece::polygon, {500, 470, 350, 455, 200, 470, 55, 495, 70, 497, 220, 485, 380, 480, 520, 500}},
          {Piece::polygon, {540, 520, 480, 580, 400, 650, 300, 720, 215, 772, 230, 772, 330, 730, 430, 680, 510, 620, 540, 590}},
          {Piece::polygon, {398, 0, 430, 120, 470, 250, 510, 360, 540, 430, 570, 420, 560, 330, 530, 230, 480, 100, 440, 0}},
          {Piece::polygon, {560, 420, 560, 250, 568, 120, 575, 70, 580, 70, 590, 200, 588, 330, 585, 420}},
          {Piece::polygon, {600, 400, 640, 250, 680, 120, 720, 20, 725, 25, 700, 150, 680, 280, 640, 400}},
          {Piece::polygon, {600, 430, 700, 360, 800, 290, 899, 235, 899, 270, 800, 330, 700, 400, 620, 450}},
          {Piece::polygon, {600, 470, 700, 455, 800, 470, 899, 515, 899, 530, 780, 545, 680, 550, 600, 520}},
          {Piece::polygon, {470, 440, 520, 420, 600, 420, 640, 450, 660, 520, 620, 560, 500, 560, 470, 500}},
          {Piece::polygon, {505, 570, 750, 565, 748, 600, 735, 640, 715, 720, 705, 750, 530, 755, 515, 690, 505, 620}}}},
        {"apple", "apple.jpg", false, 5,
         {{Piece::polygon, {193, 105, 140, 132, 105, 193, 84,  264, 75,  351, 74,  439, 84,  527, 105, 615, 132, 686,
                            158, 738, 185, 782, 220, 826, 281, 861, 352, 870, 422, 874, 475, 867, 527, 861, 580, 844,
                            633, 809, 677, 756, 712, 686, 747, 598, 782, 510, 805, 422, 809, 334, 791, 246, 756, 176,
                            703, 127, 650, 105, 580, 102, 510, 100, 422, 105, 352, 109, 281, 109, 229, 114}},
          {Piece::stroke, {354, 20, 396, 93}, 16}}},
        {"orange", "orange.jpg", false, 0, {{Piece::ellipse, {434, 478, 374, 387}}}},
        {"cup-saucer-spoon", "coffee.png", false, 6,
         {{Piece::ellipse, {417, 340, 302, 245}},
          {Piece::ellipse, {435, 165, 177, 138}},
          {Piece::polygon, {608, 100, 635, 105, 630, 165, 612, 165}}}},
        {"butterfly", "butterfly.jpg", false, 6,
         {{Piece::polygon, {420, 140, 460, 185, 560, 185, 650, 195, 740, 220, 810, 255, 860, 300, 885, 355, 875, 375,
                            830, 395, 770, 420, 720, 440, 680, 455, 660, 465, 640, 490, 610, 520, 580, 545, 560, 565,
                            520, 560, 480, 540, 455, 500, 440, 480, 415, 500, 390, 530, 360, 570, 340, 545, 300, 525,
                            270, 520, 250, 510, 215, 480, 160, 450, 100, 430, 40,  415, 15,  400, 18,  370, 40,  320,
                            90,  280, 150, 250, 220, 220, 300, 205, 380, 200, 400, 160}},
          {Piece::stroke, {410, 142, 290, 50}, 5},
          {Piece::stroke, {432, 142, 545, 35}, 5}}},
        {"fish-drawing", "HappyFish.jpg", false, 5,
         {{Piece::polygon, {125, 340, 140, 280, 170, 230, 195, 195, 215, 165, 260, 150, 320, 135, 395, 125, 470, 90,
                            540, 70,  600, 62,  575, 100, 560, 140, 620, 190, 680, 250, 740, 300, 770, 320, 750, 250,
                            745, 150, 790, 90,  850, 55,  897, 40,  880, 70,  840, 130, 820, 200, 810, 280, 800, 340,
                            805, 420, 830, 500, 870, 580, 897, 620, 860, 615, 800, 580, 760, 530, 745, 450, 760, 370,
                            770, 345, 700, 390, 640, 430, 580, 470, 530, 495, 560, 560, 560, 630, 520, 665, 480, 660,
                            450, 630, 430, 610, 400, 590, 385, 540, 380, 515, 330, 505, 270, 490, 200, 460, 150, 420,
                            125, 380}}}},
    };
    return list;
}

QString pathOf(const Photo &p)
{
    // The OpenCV directory wins when the file exists there. Otherwise the second path is returned
    // without a check, and a missing file shows up later as a null image in load.
    const QString cv = QString::fromLatin1(kCv) + QLatin1String(p.file);
    return QFileInfo::exists(cv) ? cv : QString::fromLatin1(kSk) + QLatin1String(p.file);
}

// The drawn outline at the photo's size.
QImage drawn(const Photo &p, QSize size)
{
    // Antialiasing leaves grey values along the border. They survive into the final mask when snap
    // is 0; otherwise snapped turns them into inside or outside at 127.
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // One factor serves both axes, so shapes keep their proportions. A photo of 1800 by 1200 gives
    // 2, and the drawn point (450, 300) lands on pixel (900, 600).
    const double k = std::max(size.width(), size.height()) / 900.0;
    painter.scale(k, k);
    // Without a pen the fill stops at the drawn outline; a pen would widen polygons and ellipses
    // by half its width.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const Piece &piece : p.outline) {
        if (piece.kind == Piece::ellipse) {
            painter.drawEllipse(QPointF(piece.points[0], piece.points[1]), piece.points[2], piece.points[3]);
            continue;
        }
        QPolygonF poly;
        // Testing i + 1 keeps the loop inside the list even if a coordinate is left without its
        // partner.
        for (size_t i = 0; i + 1 < piece.points.size(); i += 2)
            poly << QPointF(piece.points[i], piece.points[i + 1]);
        if (piece.kind == Piece::polygon) {
            // The polygon is filled by the odd-even rule, which is QPainter's default here, so an
            // outline that crosses itself would leave holes.
            painter.drawPolygon(poly);
        } else {
            // The pen width is scaled along with the painter: a width of 16 becomes 32 pixels at a
            // factor of 2. The pen is taken away again afterwards so that the next piece isn't
            // widened.
            painter.setPen(QPen(Qt::white, piece.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawPolyline(poly);
            painter.setPen(Qt::NoPen);
        }
    }
    return mask;
}

// The drawn outline moved onto the photo's own edges: GrabCut decides only within `snap` pixels
// of the drawn edge.
QImage snapped(const QImage &photo, const QImage &outline, int snap)
{
    // With nothing to move, the drawn mask is returned as it is, soft edge included. The GrabCut
    // path below returns pure 0 and 255.
    if (snap <= 0)
        return outline;
    const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
    // The matrix borrows the image's memory, so rgb has to outlive it. The row length is passed
    // because QImage pads rows to four bytes: 901 pixels take 2703 bytes but occupy 2704.
    cv::Mat image(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(image, bgr, cv::COLOR_RGB2BGR);
    const cv::Mat drawnMask(outline.height(), outline.width(), CV_8U, const_cast<uchar *>(outline.constBits()),
                            size_t(outline.bytesPerLine()));
    const cv::Mat inside = drawnMask > 127;
    // The kernel reaches snap pixels to each side of its centre; a snap of 6 gives a 13 by 13
    // ellipse.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * snap + 1, 2 * snap + 1));
    cv::Mat sureIn, maybe;
    cv::erode(inside, sureIn, kernel);
    cv::dilate(inside, maybe, kernel);
    // Four zones result. With a snap of 6, a pixel 10 outside a long straight edge is fixed
    // background, one 3 outside is probable background, one 3 inside is probable product and one
    // 10 inside is fixed product.
    cv::Mat labels(inside.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    labels.setTo(cv::GC_PR_BGD, maybe & ~inside);
    labels.setTo(cv::GC_PR_FGD, inside & ~sureIn);
    labels.setTo(cv::GC_FGD, sureIn);
    cv::Mat bgModel, fgModel;
    // GrabCut rewrites labels in place and changes just the probable ones. The empty rectangle is
    // ignored when it starts from a mask.
    cv::grabCut(bgr, labels, cv::Rect(), bgModel, fgModel, 4, cv::GC_INIT_WITH_MASK);
    QImage out(outline.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        uchar *o = out.scanLine(y);
        const uchar *l = labels.ptr<uchar>(y);
        for (int x = 0; x < out.width(); ++x)
            o[x] = (l[x] == cv::GC_FGD || l[x] == cv::GC_PR_FGD) ? 255 : 0;
    }
    return out;
}

} // namespace

int count()
{
    return int(photos().size());
}

QString name(int index)
{
    return QString::fromLatin1(photos()[size_t(index)].name);
}

bool tuning(int index)
{
    return photos()[size_t(index)].tuning;
}

EvaluationScenes::Scene load(int index)
{
    const Photo &p = photos()[size_t(index)];
    EvaluationScenes::Scene scene;
    scene.name = QString::fromLatin1(p.name);
    // RGB32 has no transparency, which makes the photo opaque as Scene asks. Converting a null
    // image gives a null image, so the test below also covers a file that could not be read.
    scene.photo = QImage(pathOf(p)).convertToFormat(QImage::Format_RGB32);
    if (scene.photo.isNull())
        return scene;
    scene.truth = snapped(scene.photo, drawn(p, scene.photo.size()), p.snap);
    return scene;
}

} // namespace RealPhotos
