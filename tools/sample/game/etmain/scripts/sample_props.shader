// Pelorim sample game: the props.
//
// This file lies loose in etmain/scripts/ and hides pak0.pk3's
// scripts/sample_props.shader, which has the same file name.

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
