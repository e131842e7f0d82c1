#include "platform/OpenCvDnnLibrary.h"

#include "platform/SharedLibrary.h"

#include <opencv2/dnn.hpp>

#include <new>

// The names below are the library's mangled ones: they carry its version.
static_assert(CV_VERSION_MAJOR == 4 && CV_VERSION_MINOR == 6 && OPENCV_DNN_API_VERSION == 20220524,
              "the library's name and its symbols' names carry its version");

namespace {

SharedLibrary g_dnn("libopencv_dnn.so.406");

} // namespace

bool OpenCvDnnLibrary::available()
{
    return g_dnn.open();
}

bool OpenCvDnnLibrary::isOpen()
{
    return g_dnn.isOpen();
}

namespace cv::dnn {
CV__DNN_INLINE_NS_BEGIN

// These two bracket the library's own: its constructor makes the members over the empty ones made
// here, and its destructor ends them, so they are made empty again for this one to end in turn.
Net::Net()
{
    static const auto construct = g_dnn.function<void (*)(Net *)>("_ZN2cv3dnn14dnn4_v202205243NetC1Ev");
    construct(this);
}

Net::~Net()
{
    static const auto destroy = g_dnn.function<void (*)(Net *)>("_ZN2cv3dnn14dnn4_v202205243NetD1Ev");
    destroy(this);
    new (&impl) Ptr<Impl>();
}

bool Net::empty() const
{
    static const auto empty = g_dnn.function<bool (*)(const Net *)>("_ZNK2cv3dnn14dnn4_v202205243Net5emptyEv");
    return empty(this);
}

void Net::setInput(InputArray blob, const String &name, double scalefactor, const Scalar &mean)
{
    static const auto setInput = g_dnn.function<void (*)(Net *, InputArray, const String &, double, const Scalar &)>(
        "_ZN2cv3dnn14dnn4_v202205243Net8setInputERKNS_11_InputArrayERKNSt7__cxx1112basic_stringIcSt11char_"
        "traitsIcESaIcEEEdRKNS_7Scalar_IdEE");
    setInput(this, blob, name, scalefactor, mean);
}

Mat Net::forward(const String &outputName)
{
    static const auto forward = g_dnn.function<Mat (*)(Net *, const String &)>(
        "_ZN2cv3dnn14dnn4_v202205243Net7forwardERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
    return forward(this, outputName);
}

Net readNetFromONNX(const String &onnxFile)
{
    static const auto read = g_dnn.function<Net (*)(const String &)>(
        "_ZN2cv3dnn14dnn4_v2022052415readNetFromONNXERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
    return read(onnxFile);
}

Mat blobFromImage(InputArray image, double scalefactor, const Size &size, const Scalar &mean, bool swapRB, bool crop,
                  int ddepth)
{
    static const auto blob = g_dnn.function<Mat (*)(InputArray, double, const Size &, const Scalar &, bool, bool, int)>(
        "_ZN2cv3dnn14dnn4_v2022052413blobFromImageERKNS_11_InputArrayEdRKNS_5Size_IiEERKNS_7Scalar_IdEEbbi");
    return blob(image, scalefactor, size, mean, swapRB, crop, ddepth);
}

CV__DNN_INLINE_NS_END
} // namespace cv::dnn
