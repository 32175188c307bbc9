// Plugs the PNG and BMP readers of TDIBSurface into resource lookup (base/resource.h), which
// opens the file or pack entry and hands the stream over.
#pragma once

void InstallImageReaders();
