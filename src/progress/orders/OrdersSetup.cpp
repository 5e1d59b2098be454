/*
 * Passes registration on to each order row and panel class, so that prefabs can refer to them by
 * name.
 */
#include "progress/orders/OrdersSetup.h"

#include "progress/orders/Item_Task.h"
#include "progress/orders/UIPanel_BranchTask.h"
#include "progress/orders/UIPanel_Task.h"
#include "progress/orders/UI_TaskItem.h"

void OrdersSetup::RegisterScripts() {
  UI_TaskItem::Register();
  Item_Task::Register();
  UIPanel_Task::Register();
  UIPanel_BranchTask::Register();
}
