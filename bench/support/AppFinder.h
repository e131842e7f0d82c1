#pragma once

#include "platform/DnnSubjectSegmenter.h"
#include "platform/SubjectSegmenter.h"

#include <cstdio>

// Memory benchmarks measure the application's own finder, not the fixtures': the learned one
// when its model is in place (said when it is not).
inline void useTheApplicationsFinder()
{
    SubjectSegmenter::setCurrent(nullptr);
    const QString models = DnnSubjectSegmenter::defaultModelDir();
    if (!DnnSubjectSegmenter::modelFilesPresent(models))
        std::printf("no subject model in %s: measuring the OpenCV finder\n", qPrintable(models));
}
