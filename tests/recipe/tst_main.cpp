#include "tst_recipe.h"

#include <QGuiApplication>
#include <QtTest>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        RecipeLinkTest links;
        status |= QTest::qExec(&links, argc, argv);
    }
    {
        RecipeImagesTest images;
        status |= QTest::qExec(&images, argc, argv);
    }
    return status;
}
