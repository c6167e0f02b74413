<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ProductName</name>
    <message>
        <source>Grandisor AI</source>
        <translation>Grandisor AI</translation>
    </message>
    <message>
        <source>VEMRA</source>
        <translation>VEMRA</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;help...</translation>
    </message>
    <message>
        <source>VEMRA web-site</source>
        <translation>VEMRA web-site</translation>
    </message>
    <message>
        <source>About VEMRA</source>
        <translation>About VEMRA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1 home page...</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Run</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>BTN_RUN_HINT</source>
        <translation>Run: enlarges the whole image at the chosen size with the chosen model.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>Image view: drag to move the image, use the wheel or + and - to zoom; the divider compares before and after.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>Presets: choose stored settings for size, model and options.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>Saves the current settings as a preset.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>Deletes the chosen preset.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>Puts the chosen preset's settings back.</translation>
    </message>
    <message>
        <source>SizeGroup_HINT</source>
        <translation>New size: the size of the result in the chosen unit.</translation>
    </message>
    <message>
        <source>New Size</source>
        <translation>New Size</translation>
    </message>
    <message>
        <source>SizeResolution_HINT</source>
        <translation>Resolution of the result in pixels per inch; used to convert printed sizes into pixels.</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>SizeHeight_HINT</source>
        <translation>Height of the result; the width follows to keep the proportions.</translation>
    </message>
    <message>
        <source>&amp;Height</source>
        <translation>&amp;Height</translation>
    </message>
    <message>
        <source>SizeWidth_HINT</source>
        <translation>Width of the result; the height follows to keep the proportions.</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>&amp;Width</source>
        <translation>&amp;Width</translation>
    </message>
    <message>
        <source>SizeUnitList_HINT</source>
        <translation>Unit of the new size: percent, pixels, millimetres, centimetres or inches.</translation>
    </message>
    <message>
        <source>Down size</source>
        <translation>Down size</translation>
    </message>
    <message>
        <source>ParamsGroup_HINT</source>
        <translation>Enlargement: the model and the smoothing used when the image grows.</translation>
    </message>
    <message>
        <source>Up size</source>
        <translation>Up size</translation>
    </message>
    <message>
        <source>NN_HINT</source>
        <translation>Model of the neural enlargement.</translation>
    </message>
    <message>
        <source>NN</source>
        <translation>NN</translation>
    </message>
    <message>
        <source>PHOTO_HINT</source>
        <translation>PHOTO: for photographs; keeps textures natural.</translation>
    </message>
    <message>
        <source>PHOTO</source>
        <translation>PHOTO</translation>
    </message>
    <message>
        <source>UNI_HINT</source>
        <translation>UNI: for mixed content such as photos with text or graphics.</translation>
    </message>
    <message>
        <source>UNI</source>
        <translation>UNI</translation>
    </message>
    <message>
        <source>HARD_HINT</source>
        <translation>HARD: for sharp edges, drawings and heavily compressed images.</translation>
    </message>
    <message>
        <source>HARD</source>
        <translation>HARD</translation>
    </message>
    <message>
        <source>percent</source>
        <translation>percent</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>inches</translation>
    </message>
    <message>
        <source>Denoise</source>
        <translation>Denoise</translation>
    </message>
    <message>
        <source>DenoiseAmount_HINT</source>
        <translation>Denoise: how strongly noise and compression artefacts are smoothed away; 0 keeps the image as it is.</translation>
    </message>
    <message>
        <source>DescaleSharp_HINT</source>
        <translation>Sharpness: how crisp the reduced image looks; higher values keep more fine detail.</translation>
    </message>
    <message>
        <source>Sharp</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>Smoothing</translation>
    </message>
    <message>
        <source>Smoothing_AI_HINT</source>
        <translation>Smoothing: how strongly the network smooths noise and compression artefacts away while it enlarges; 0 keeps all the detail it finds.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>startTEXT</source>
        <translation>&lt;p&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;&lt;b&gt;Getting started&lt;/b&gt;&lt;/FONT&gt;&lt;/p&gt;&lt;p&gt;Type the new width or height, or the percentage, choose the unit and the resolution, pick a model (PHOTO, UNI or HARD) and press Run. Apply hands the result back to the document.&lt;/p&gt;&lt;p&gt;Hover over any control to read what it does here.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Overwrite this preset?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Delete this preset?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Crop Tool</source>
        <translation>Crop Tool</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Hand Tool</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Zoom Tool</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>CropTool_HINT</source>
        <translation>Crop tool: drag a frame around the part of the image to keep.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>Hand tool: drag to move the image; double-click to fit it into the view.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>Zoom tool: click to zoom in, Alt-click to zoom out; double-click shows 100 %.</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>InterfaceScale</source>
        <translation>Interface Scale</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Interface Theme</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Initial Scale</translation>
    </message>
    <message>
        <source>Fit to View</source>
        <translation>Fit to View</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Autorun mode</source>
        <translation>Autorun mode</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Hints Panel</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Under Settings Panel</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Under Image Window</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Lock the Control Panel</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CTX:PresetsGrandisor</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>200% A</source>
        <translation>200% A</translation>
    </message>
    <message>
        <source>200% B</source>
        <translation>200% B</translation>
    </message>
    <message>
        <source>200% A Smoothing</source>
        <translation>200% A Smoothing</translation>
    </message>
    <message>
        <source>200% Universal</source>
        <translation>200% Universal</translation>
    </message>
    <message>
        <source>400% A</source>
        <translation>400% A</translation>
    </message>
    <message>
        <source>400% B</source>
        <translation>400% B</translation>
    </message>
    <message>
        <source>400% Universal</source>
        <translation>400% Universal</translation>
    </message>
    <message>
        <source>800% A</source>
        <translation>800% A</translation>
    </message>
    <message>
        <source>800% B</source>
        <translation>800% B</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50%</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>W100mm Postcard A</source>
        <translation>W100mm Postcard A</translation>
    </message>
    <message>
        <source>W100mm Postcard B</source>
        <translation>W100mm Postcard B</translation>
    </message>
    <message>
        <source>W210mm A4 A</source>
        <translation>W210mm A4 A</translation>
    </message>
    <message>
        <source>W210mm A4 B</source>
        <translation>W210mm A4 B</translation>
    </message>
</context>
<context>
    <name>Grandisor</name>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Interrupt image processing?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>An error was detected while working with temporary file</source>
        <translation>An error was detected while working with temporary file</translation>
    </message>
    <message>
        <source>The result could not be written back to the document (error %1).</source>
        <translation>The result could not be written back to the document (error %1).</translation>
    </message>
    <message>
        <source>Please select all color channels,  except additional channels</source>
        <translation>Please select all color channels,  except additional channels</translation>
    </message>
    <message>
        <source>The image could not be read from the host: its temporary file was missing or damaged.</source>
        <translation>The image could not be read from the host: its temporary file was missing or damaged.</translation>
    </message>
    <message>
        <source>The image could not be read from the host: %1.</source>
        <translation>The image could not be read from the host: %1.</translation>
    </message>
    <message>
        <source>The result could not be written back to the document: %1.</source>
        <translation>The result could not be written back to the document: %1.</translation>
    </message>
    <message>
        <source>The host could not hand over the image (error %1).</source>
        <translation>The host could not hand over the image (error %1).</translation>
    </message>
    <message>
        <source>The page could not be opened. You can copy its address and open it in your web browser:</source>
        <translation>The page could not be opened. You can copy its address and open it in your web browser:</translation>
    </message>
</context>
</TS>
