#include "deskbgsetfrm.h"

#include "picbglist.h"
#include "services.h"

TDeskBGSetFrm::TDeskBGSetFrm(Services &services) : PicFolder(PictureFolder()), m_services(services)
{
}

DesktopWallpaper::Result TDeskBGSetFrm::SetDeskWallpaper(const QString &path)
{
    return m_services.installWallpaper(path);
}
