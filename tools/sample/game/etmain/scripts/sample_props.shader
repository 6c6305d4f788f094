// Pelorim sample game: the props.
//
// This file lies loose in etmain/scripts/. No archive holds a script of its
// name: Enemy Territory reads an archive's copy of a file over the loose one,
// ioquake3 and ET: Legacy the loose one, so a loose script that shared its
// name with pak0.pk3's would be read by some engines and not by others.

models/mapobjects/sample/crate/crate
{
	qer_editorimage models/mapobjects/sample/crate/crate_wood.tga
	{
		map models/mapobjects/sample/crate/crate_wood.tga
		rgbGen identity
	}
	// Found by its bare file name in etmain/.
	{
		map models/mapobjects/sample/crate/crate_stencil.tga
		blendfunc filter
	}
}

// Named after the crate's folder and its surface "bands": it wins over the
// shader name the model stores for that surface.
models/mapobjects/sample/crate/bands
{
	qer_editorimage models/mapobjects/sample/common/steel.jpg
	{
		map models/mapobjects/sample/common/steel.jpg
		rgbGen identity
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}
