#pragma once
// What assistive technology learns of a patch list: a list whose rows are its children,
// each named by its cells ("补丁标题, KB编号, 系统, 大小, 日期"), tickable where the row has a
// box, with a toggle action; the current row is the selected and focused one.
namespace mainwnd {

// Installs the accessibility factory of the patch lists (once; later calls do nothing). Each
// list registers itself with skin::BkAccessibleOwners<CVulListCtrl>.
void InstallListAccessibility();

}  // namespace mainwnd
