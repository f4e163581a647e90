#pragma once
// The view tree in one include, and how the pieces fit.
//
// Views (View.h)
//   Build with Text, SystemImage, Image, shapes (Rectangle, RoundedRectangle, Capsule, Circle, CustomShape),
//   VStack/HStack/ZStack/LazyVGrid, Spacer, Divider, ScrollView, GeometryReader, Button, Toggle, TextField,
//   SecureField, TextEditor, Picker, DatePicker, ProgressView, Link, Menu, NativeView; Group, ForEach and
//   when(condition, view) for lists and optional children. Change with modifiers: font, foregroundColor,
//   padding, frame({...}), background, overlay, clipShape, shadow, opacity, disabled, help,
//   accessibilityLabel, keyboardShortcut, onSubmit, focused, onAppear/onDisappear/task/onChange,
//   sheet/popover/alert/confirmationDialog, buttonStyle/toggleStyle/pickerStyle, environment<Key>.
//
// Components
//   A struct with `View body() const` (or `body(ViewContext&)` to read the environment, keep view state with
//   ctx.state(key, initial) for a `StateKey<T>` declared beside it, or observe an ObservableObject while
//   shown) converts to a View:
//       struct Row { std::string title; View body() const { return Text(title).padding(8); } };
//   A screen given as a pure layout is a function or component of its State and Actions records:
//       struct HomeLayout { State state; Actions actions; View body() const; };
//   Its caller rebuilds it from the store on every render; each control calls one action.
//
// Rendering (ViewGraph.h)
//   ViewGraph graph([&] { return HomeLayout{stateFrom(store), actions}; });
//   graph.observe(store);  // any published change re-renders on the next turn of the main loop
//   platform/host/Window.h shows a graph in a Qt window (and writes PNGs offscreen).
//
// Tests (Inspector.h)
//   Inspector ui(graph); ui.hasText(...), ui.press("Turn on Vestagon"), ui.flip(...), ui.type(...),
//   ui.isDisabled(...), ui.colorOf(...), ui.fontOf(...), ui.sheet(), ui.pressAlertButton(...),
//   ui.component("StatusCard"), ui.find(predicate) over the resolved nodes (Node.h) with their frames.
//
// Icons: SystemImage names resolve through the one table of Symbols.cpp.
#include "platform/ui/Binding.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Node.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"
