#pragma once
// The portable logic of one document window's view: it owns the document's controller
// and offers each menu command as a pair, Can…Action for the menu's validation and
// …Action to perform it. The window's view catches and posts what an action lets
// through. Main thread only.
#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DocumentController.h"
#include "MapSettingDialogs.h"
#include "ProjectionDescriptor.h"
#include "VrmViewBase.h"

// What the Datum action asks on behalf of the datum dialog: the auxiliary latitudes
// recommended for a datum with the first selected map's projection and centre.
class DatumActionAsker : public AskIfHandlesDatum {
 public:
  DatumActionAsker(ProjectionDescriptorPtr descriptor, const ProjectionCenter& center)
      : fDescriptor(std::move(descriptor)), fCenter(center) {}
  AuxiliaryLatitudes operator()(const Datum& datum) const override;

 private:
  ProjectionDescriptorPtr fDescriptor;
  ProjectionCenter fCenter;
};

class VrmDocumentView : public VrmViewBase {
 public:
  // The zoom factors the view steps through, smallest first.
  static constexpr std::array<double, 18> kZoomSteps = {0.05, 0.12, 0.25, 0.5, 0.75, 1,  1.25, 1.5, 2,
                                                        3,    4,    6,    8,   12,   16, 24,   32,  40};
  static bool IsZoomStep(double zoom);

  VrmDocumentView(std::shared_ptr<Model> model, IPlatformView* platformView, double zoom = 1);
  ~VrmDocumentView() override;

  // The lowest number no other living view of the model has.
  unsigned GetInstanceNumber() const { return fInstanceNumber; }
  const std::vector<double>& GetZoomSteps() const { return fZoomSteps; }
  double GetZoom() const { return fZoom; }
  DocumentController& GetController() const { return *fController; }

  // Edit actions.
  bool CanUndoAction() const;
  void UndoAction();
  bool CanRedoAction() const;
  void RedoAction();
  bool CanCutAction() const;
  void CutAction();
  bool CanCopyAction() const;
  void CopyAction();
  bool CanPasteAction() const;
  void PasteAction();
  bool CanDeleteAction() const;
  void DeleteAction();
  bool CanSelectAllAction() const { return true; }
  void SelectAllAction();
  bool CanDeselectAllAction() const { return true; }
  void DeselectAllAction() { DeselectAll(); }
  bool CanBringToFrontAction() const;
  void BringToFrontAction();
  bool CanSendToBackAction() const;
  void SendToBackAction();
  bool CanBringForwardAction() const;
  void BringForwardAction();
  bool CanSendBackwardAction() const;
  void SendBackwardAction();
  bool CanGroupAction() const;
  void GroupAction();
  bool CanUngroupAction() const;
  void UngroupAction();

  // Map actions, on the selected maps (objects with map settings) and placed images.
  bool ExactlyOneMapSelected() const;
  bool AtLeastOneMapSelected() const;
  Objects SelectedMaps() const;
  bool CanAddLayerToPlacedImageAction() const;
  bool CanSetPlacedImageResolutionAction() const;
  void SetPlacedImageResolutionAction();
  bool CanResetProjectionAction() const;
  void ResetProjectionAction();
  bool CanNominalScaleAction() const;
  void NominalScaleAction();
  bool CanMapSizeAction() const;
  void MapSizeAction();
  bool CanStretchFactorAction() const;
  void StretchFactorAction();
  bool CanProjectPointAction() const;
  void ProjectPointAction();
  // Whether a projection information setting is on; the command itself belongs to the
  // projection catalogue.
  bool CanGenerateInfosAction() const;
  bool CanUndistortedLocationAction() const;
  void UndistortedLocationAction();
  bool CanProjectionCenterAction() const;
  void ProjectionCenterAction();

  // Copy and paste of map attributes.
  bool CanCopyAttributesAction() const;
  void CopyAttributesAction();
  bool CanPasteAttributesAction() const;
  void PasteAttributesAction();

  // Map settings edited in a dialog: the first selected map's values are shown, and OK
  // sends them in one change (Boundaries to its one map, the others to every selected
  // map). Cancel changes nothing. A setting stored with an unexpected type raises the
  // any-cast error before any dialog opens.
  bool CanBoundariesAction() const;
  void BoundariesAction();
  bool CanGraticuleAction() const;
  void GraticuleAction();
  bool CanLineStylesAction() const;
  void LineStylesAction();
  // An unknown projection name of the first map raises the registry's error first.
  bool CanDatumAction() const;
  void DatumAction();
  bool CanDatabasesAction() const;
  void DatabasesAction();
  // Generalization level, projection parameters, change of projection, new maps and
  // the page size.
  bool CanGeneralizationLevelAction() const;
  void GeneralizationLevelAction();
  // One map, whose projection shows parameters.
  bool CanParametersAction() const;
  void ParametersAction();
  bool CanChangeProjectionAction() const;
  // The chooser; each map changes in an undo step of its own.
  void ChangeProjectionAction();
  // A projection chosen in a class menu: the maps that show another projection change
  // in one step; a modifier key held when the menus were updated places a new map.
  void ChangeProjectionAction(const UTF8String& name);
  // kind 1 reprojects the databases, 2 is a distortion map; variant 0 the plain map.
  // The new map alone ends selected.
  void NewMapAction(unsigned kind, const UTF8String& name, unsigned variant);
  void NewMapAction();
  bool CanDocumentLayoutAction() const { return true; }
  // The page size, also in printable pages of printablePage points.
  void DocumentLayoutAction(const Vector2& printablePage);

  // Analysis, blend and export. Blend and the animation frames take the two selected
  // maps left to right on the page, in selection order on equal x. The exports answer
  // whether a file was written.
  bool CanDistortionVisualizationAction() const { return ExactlyOneMapSelected(); }
  void DistortionVisualizationAction();
  bool CanBlendAction() const;
  void BlendAction();
  bool CanExportAnimationFramesAction() const { return CanBlendAction(); }
  void ExportAnimationFramesAction();
  bool CanExportSelectedItemsAction() const { return NumberOfSelectedObjects() > 0; }
  bool ExportSelectedItemsAction();
  bool ExportDocumentAction();

 private:
  typedef std::set<std::pair<std::shared_ptr<Model>, unsigned>> InstanceSet;
  static InstanceSet gViewInstanceSet;

  std::shared_ptr<DocumentController> fController;
  Objects fSavedSelection;
  std::vector<double> fZoomSteps;
  unsigned fInstanceNumber = 0;
  double fZoom;
};
