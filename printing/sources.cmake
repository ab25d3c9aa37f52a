# Printing. The report engine (printing/report/: the layout model, expressions, the engine, the renderer) and
# receipt printing without a window (printing/core/) are core; the designer (printing/designer/), the print
# dialogs, print settings and the template catalogue are windows.
target_sources(receiptcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutDocument.h
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutEdits.h
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutEdits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutInheritance.h
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutInheritance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/Layout.h
  ${CMAKE_CURRENT_LIST_DIR}/report/Layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/Expression.h
  ${CMAKE_CURRENT_LIST_DIR}/report/Expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/ScriptExpression.h
  ${CMAKE_CURRENT_LIST_DIR}/report/ScriptExpression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutCoverage.h
  ${CMAKE_CURRENT_LIST_DIR}/report/LayoutCoverage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/Barcode.h
  ${CMAKE_CURRENT_LIST_DIR}/report/Barcode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/ChartDrawing.h
  ${CMAKE_CURRENT_LIST_DIR}/report/ChartDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/ReportEngine.h
  ${CMAKE_CURRENT_LIST_DIR}/report/ReportEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/RtfText.h
  ${CMAKE_CURRENT_LIST_DIR}/report/RtfText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/ReportRenderer.h
  ${CMAKE_CURRENT_LIST_DIR}/report/ReportRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/PrintBenchmark.h
  ${CMAKE_CURRENT_LIST_DIR}/core/PrintBenchmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/PrintSink.h
  ${CMAKE_CURRENT_LIST_DIR}/core/PrintSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/ReceiptPrinter.h
  ${CMAKE_CURRENT_LIST_DIR}/core/ReceiptPrinter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/SearchFileHelper.h
  ${CMAKE_CURRENT_LIST_DIR}/core/SearchFileHelper.cpp
)
target_include_directories(receiptcore PUBLIC ${CMAKE_CURRENT_LIST_DIR}/core ${CMAKE_CURRENT_LIST_DIR}/report)
target_sources(receiptdesk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/designer/ReportDesigner.h
  ${CMAKE_CURRENT_LIST_DIR}/designer/ReportDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerSupport.h
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerEdits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerPropertyPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerPropertyPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerScene.h
  ${CMAKE_CURRENT_LIST_DIR}/designer/DesignerScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogPrintSink.h
  ${CMAKE_CURRENT_LIST_DIR}/DialogPrintSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrinterPaper.h
  ${CMAKE_CURRENT_LIST_DIR}/PrinterPaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchFileBoxes.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchFileBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ufrmPrintSetting.h
  ${CMAKE_CURRENT_LIST_DIR}/ufrmPrintSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ufrmPrintSetting.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmTemplate.h
  ${CMAKE_CURRENT_LIST_DIR}/ufrmTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ufrmTemplate.ui
)
target_include_directories(receiptdesk PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/designer)
# Barcodes: QR through libqrencode, the 1D symbols through libzint (which ships no pkg-config file).
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# Fonts named in layouts resolve through fontconfig's substitutions.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
target_include_directories(receiptcore PRIVATE ${ZINT_INCLUDE_DIR})
target_link_libraries(receiptcore PUBLIC PkgConfig::QRENCODE PkgConfig::FONTCONFIG ${ZINT_LIBRARY})
