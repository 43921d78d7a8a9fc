// Token numbers the parser reads. Words of the keyword, operator and context
// word tables reach it under their own numbers (the table's number of the
// word); the classes of token that carry a value have fixed numbers.
#pragma once

namespace ql::cmp::tok {

// Gives each token that the filter hands to the parser one number. The same numbers label the
// tree: nodes keep them in op, aux or flags to say which keyword, operator or form was read. The
// parser compares them and collects them in bit sets indexed by token number, so they must stay
// distinct and lie from 0 up to, but not including, Limit. Tokens with a payload, such as
// constants, functions and properties, share one number per class, and the token's value tells the
// words apart.
enum : int {
  End = 0,
  Line = 10,
  Error = 256,
  DllType = 273,
  ObjectType = 274,
  StartScript = 296,
  StartCommand = 297,
  StartExpression = 298,
  Constant = 330,
  ForwardTo = 367,
  Function = 370,
  Name = 379,
  Literal = 389,  // a keyword value word (word table 118)
  String = 421,
  Property = 422,
  // Three numbers stand for "of": OfObject ties a property, name or reference to its object,
  // OfChunk ends a chunk index, and Of belongs to fixed phrases such as edit script of. The parser
  // tests them in different places, so they are not interchangeable.
  OfObject = 424,
  OfChunk = 425,
  Is = 447,
  IsIn = 448,
  IsNot = 449,
  IsNotIn = 450,
  // Splits the choices of a request command. Or cannot serve there, because it is a binary
  // operator and the expression before it would take it.
  OrChoice = 458,
  Number = 522,
  SysVar = 524,
  ValueType = 542,
  ResourceType = 613,
  // The token's value says which comparison it is, and the parser copies it into the aux of the
  // Binary node.
  Compare = 630,
  // Size of the parser's token sets. The highest token here is Compare at 630; adding a number of
  // 640 or more to a set would throw.
  Limit = 640,  // every token number is below this

  // Operators and punctuation (word table 104).
  Comma = 328, LParen = 397, LBracket = 398, BitAnd = 430, BitNot = 431, BitOr = 432,
  ShiftLeft = 433, ShiftRight = 434, BitXor = 435, Amp = 436, AmpAmp = 437, Slash = 441,
  // Equals is no operator in the parser's precedence table, where a comparison arrives as Compare.
  // It is read as the sign of an assignment or before a library function's external name.
  Equals = 443, Caret = 444, Greater = 445, GreaterEq = 446, Less = 451, LessEq = 452,
  Minus = 453, NotEqual = 456, Plus = 459, Star = 460, RBracket = 476, RParen = 494,

  // Context words (word table 105).
  Black = 283, Gray = 284, White = 285, Top = 286, Bottom = 287, Left = 288, Right = 289,
  A = 299, Author = 313, IsWord = 391, NameWord = 413, Of = 423, Or = 457, Pages = 463,
  PositionWord = 468, Reader = 478, ScriptWord = 497, System = 523, Text = 527,

  // Keywords (word table 110).
  CloseRemote = 257, KeepRemote = 258, Store = 259, BackgroundImage = 260, PageImage = 261,
  Alias = 262, ImportGraphic = 263, Excluding = 264, LocateOnly = 265, TranslateWM = 266,
  UntranslateWM = 267, UntranslateAllWM = 268, SetRemote = 269, Minimized = 270, LinkDll = 271,
  UnlinkDll = 272, ExecuteRemote = 275, GetRemote = 276, RespondRemote = 277, Application = 278,
  Topic = 279, Slow = 280, Normal = 281, Fast = 282, FxDissolve = 290, FxWipe = 291, FxZoom = 292,
  Transition = 293, Activate = 300, Add = 301, After = 302, Again = 303, Align = 304, All = 305,
  An = 306, Any = 308, As = 309, Ascending = 310, Ask = 311, At = 312, Background = 314,
  Beep = 315, Before = 316, Book = 317, Both = 318, By = 319, Case = 320, Changes = 321,
  Char = 322, Chars = 323, Check = 324, ChooseResource = 325, Clear = 326, CloseFile = 327,
  CommandWindow = 329, Conditions = 331, Context = 332, Copy = 333, CreateFile = 335, Ctrl = 336,
  Date = 337, Deactivate = 338, Decrement = 339, Descending = 340, Disable = 341, Do = 342,
  Drag = 343, Draw = 344, Dynamic = 345, Edit = 346, Eighth = 347, Eject = 348, Else = 349,
  Enable = 350, EndWord = 351, Exe = 352, Execute = 353, Break = 354, Export = 355, Extend = 357,
  Fill = 358, Fifth = 360, First = 361, Fixed = 362, Flip = 363, For = 364, Format = 365,
  Forward = 366, Fourth = 368, From = 369, FunctionWord = 371, Get = 372, Go = 373, Graphic = 374,
  Handle = 375, HelpText = 376, Hide = 377, Id = 378, If = 380, Import = 381, In = 385,
  Increment = 386, Insert = 387, InsteadOf = 388, Into = 390, It = 392, Item = 393, Items = 394,
  Last = 395, Local = 396, Magnify = 399, Menu = 401, MenuBar = 402, MenuItemChecked = 403,
  MenuItemEnabled = 404, MenuEnabled = 405, MenuItem = 406, Separator = 407, MenuState = 408,
  Mid = 409, Modal = 410, Move = 411, My = 412, Next = 414, New = 415, NotActive = 416,
  Continue = 418, Ninth = 419, NumberWord = 420, On = 426, Onto = 427, And = 428, Argument = 429,
  Contains = 438, Dimensions = 439, Div = 440, OpenFile = 442, Mod = 454, Not = 455, Order = 461,
  Page = 462, Password = 464, Pause = 466, Pop = 467, Prev = 469, Print = 470, Properties = 473,
  Push = 474, Put = 475, ReadFile = 477, Records = 479, Reference = 480, Remove = 481,
  Replace = 483, Request = 485, Reset = 486, Resource = 487, ResourceCount = 488,
  ResourceList = 489, Restore = 490, Return = 491, TextLine = 492, TextLines = 493, Run = 495,
  Save = 496, ScrollBar = 498, Search = 499, Second = 501, Seconds = 502, Seed = 503,
  SeekFile = 504, Select = 505, Self = 506, Send = 507, Set = 508, SetMenuName = 509,
  SetMenuHelpText = 510, SetMenuItemName = 511, SetMenuItemHelpText = 512, Seventh = 513,
  Shift = 514, Show = 515, Silently = 516, Sixth = 517, Sort = 518, Spooler = 519, Start = 520,
  Step = 521, Target = 525, Tenth = 526, Then = 528, Third = 529, This = 530, Ticks = 531,
  Time = 532, TextFromPoint = 533, To = 534, Tool = 535, Uncheck = 536, Unselect = 537,
  Until = 538, Using = 539, Variable = 540, Variables = 541, When = 543, While = 544,
  Window = 545, With = 546, Within = 547, Word = 548, Words = 549, WriteFile = 550,
  NotifyBefore = 551, NotifyAfter = 552, SendNotifyBefore = 553, SendNotifyAfter = 554,
  Open = 555, Close = 556, Without = 626,
};

}  // namespace ql::cmp::tok
